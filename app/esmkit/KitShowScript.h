// What `show` prints for the blocks of scripts and dialogue conditions whose meaning
// lies in more than one subrecord: a script's variable list read with the counts of
// its header, a response's condition read with the value that follows it. The
// library reads them; this only lays out the lines.
#pragma once
#include <string>

class CEsmRecord;
class CEsmSubRecord;

enum class EKitScriptShow {
  Other,      // no such block: it shows as any other
  Described,  // the lines are its meaning
  Bytes,      // such a block that cannot be read whole: it shows as bytes
};

// The lines of a script's variable list ("short: a, b" and so on by type) or of a
// response's condition (`Function "PC Level" >= 10`), in the file's code page.
EKitScriptShow DescribeKitScriptBlock(const CEsmRecord* pRecord, const CEsmSubRecord* pSub, std::string& lines);
