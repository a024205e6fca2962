// The Python module esmtools: record files of the game read, changed and written
// from Python through the library and esmkit's commands.
#include "EsmPy.h"

namespace {
// esmtools.EsmError, made when the module is imported.
PyObject* g_pEsmError = nullptr;
}  // namespace

// Builds the Python exception from the failure and raises it through pybind11, so it does not
// return. An empty text or a negative number becomes None on the instance; record 0 counts as
// present, since it is the header.
void ThrowPyEsmError(CPyEsmFailure failure) {
  // Python objects are made below, which needs the interpreter lock; taking it while it is already
  // held is allowed.
  py::gil_scoped_acquire locked;
  py::object error = py::reinterpret_borrow<py::object>(g_pEsmError)(failure.Message);
  const auto orNone = [](bool present, py::object value) { return present ? value : py::object(py::none()); };
  error.attr("file") = orNone(!failure.File.empty(), py::str(failure.File));
  error.attr("record") = orNone(failure.Record >= 0, py::int_(failure.Record));
  error.attr("type") = orNone(!failure.Type.empty(), py::str(failure.Type));
  error.attr("offset") = orNone(failure.Offset >= 0, py::int_(failure.Offset));
  error.attr("report") = py::str(failure.Report);
  // The error has to be pending before error_already_set is built, as its constructor fetches it
  // from the interpreter.
  PyErr_SetObject(g_pEsmError, error.ptr());
  throw py::error_already_set();
}

PYBIND11_MODULE(esmtools, module) {
  module.doc() =
      "Record files of Morrowind (.esm, .esp): load them, read and change their records by field and by named "
      "value, write them back, and compare a load order's files. Texts are str, converted from and to each file's "
      "code page.";
  g_pEsmError = PyErr_NewExceptionWithDoc(
      "esmtools.EsmError",
      "A record file could not be read or written, or a command failed. Attributes: file (the path), record (the "
      "record's index in the file, the header being 0), type (its type code), offset (of its header in bytes) - "
      "each None when it does not apply - and report (the library's own words).",
      PyExc_Exception, nullptr);
  // Defaults on the class keep these attributes readable on an EsmError raised from Python itself.
  for (const char* pName : {"file", "record", "type", "offset"}) PyObject_SetAttrString(g_pEsmError, pName, Py_None);
  PyObject_SetAttrString(g_pEsmError, "report", py::str("").ptr());
  // The borrowed handle adds a reference of its own, so g_pEsmError stays valid even if a script
  // deletes the module's attribute.
  module.add_object("EsmError", py::reinterpret_borrow<py::object>(g_pEsmError));
  py::module_::import("atexit").attr("register")(py::cpp_function([] { g_PyExiting = true; }));
  BindPyFile(module);
  BindPyLoadOrder(module);
}
