// esm2xml: reads "Morrowind.esm" from the working directory and writes the list of
// its inventory objects to "output.xml" there. Arguments are ignored.
#include "app/ObjectList.h"

int main() {
  CEsmFile file;
  // A missing or unreadable master file still gives a list (of the records read).
  file.Read("Morrowind.esm");
  return WriteObjectList("output.xml", file) ? 0 : 1;
}
