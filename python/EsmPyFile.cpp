// esmtools.File, Record and Header; load, from_json and a file's to_json.
#include <pybind11/stl.h>

#include <cstdlib>
#include <unordered_map>

#include "EsmPy.h"
#include "app/esmkit/KitJson.h"
#include "app/esmkit/KitRecord.h"
#include "app/esmkit/KitWrite.h"
#include "esm/core/EsmOverrides.h"
#include "esm/core/EsmTES3.h"
#include "esm/core/EsmValues.h"

namespace {
// ---- Fields by name ----

std::string FoldName(std::string_view name) {
  std::string folded(name);
  // The cast to unsigned char comes first because std::tolower is undefined for a negative value,
  // which a byte above 127 is where char is signed.
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

// The field id of a name in any letter case; KeyError for a name the table lacks.
int32_t FieldID(const std::string& name) {
  // Built by the first call and kept for the life of the process. The rows end at the one with a
  // null name. emplace keeps the entry already there, so of two names that differ only in letter
  // case the earlier row wins.
  static const std::unordered_map<std::string, int32_t> s_IDs = [] {
    std::unordered_map<std::string, int32_t> ids;
    for (const SValueName* pRow = g_EsmFieldNames; pRow->pName != nullptr; ++pRow) {
      ids.emplace(FoldName(pRow->pName), pRow->Value);
    }
    return ids;
  }();
  // The key is folded by the same function as the table's names, so "Weight", "WEIGHT" and
  // "weight" reach the same entry. The error below still quotes the name as the caller wrote it.
  const auto found = s_IDs.find(FoldName(name));
  if (found == s_IDs.end()) throw py::key_error("no field is named '" + name + "'");
  return found->second;
}

// A whole number or a decimal as Python's int or float; null when the text is neither.
py::object NumberObject(const std::string& text) {
  // Without this test an empty text would count as 0: strtoll would consume nothing and leave pEnd
  // on the terminating zero. The null object returned here tests false, which is how callers learn
  // that the text is no number.
  if (text.empty()) return py::object();
  char* pEnd = nullptr;
  // strtoll sets errno only on failure, so an old value has to be cleared first. "12" ends at the
  // terminator and gives the int 12. "1.5" stops at the point and goes on to strtod.
  // "9223372036854775808" is one too large for long long, sets ERANGE and so comes back as a
  // float.
  errno = 0;
  const long long whole = std::strtoll(text.c_str(), &pEnd, 10);
  if (*pEnd == '\0' && errno == 0) return py::int_(whole);
  // strtod starts again from the beginning of the text. It must also reach the end, so "12 kg" is
  // no number; it does take forms such as "1e5", "inf" and "nan".
  const double number = std::strtod(text.c_str(), &pEnd);
  if (*pEnd == '\0') return py::float_(number);
  return py::object();
}

// A field's text as what it stands for: a number, a truth value or a text.
py::object FieldObject(const CPyRecord& record, int32_t id, const char* pText) {
  // The field's type only suggests a conversion. A YesNo field whose text is neither "Yes" nor
  // "No", or a Number field whose text does not parse, falls through to the last line and is
  // returned as text, so nothing the record shows is lost.
  const EsmFieldType type = record.pRecord->GetFieldType(id);
  const std::string text = pText;
  if (type == EsmFieldType::YesNo && (text == "Yes" || text == "No")) return py::bool_(text == "Yes");
  if (type == EsmFieldType::Number) {
    py::object number = NumberObject(text);
    if (number) return number;
  }
  return ToPyText(record.pOwner->Encoding(), text);
}

// A Python value as the text a field or a named value is set from.
std::string ValueText(const CKitEncoding& encoding, const py::handle& value) {
  // The bool test has to precede the int test, because Python's bool is a subclass of int: True
  // would otherwise become the text "True" instead of "Yes".
  if (py::isinstance<py::bool_>(value)) return value.cast<bool>() ? "Yes" : "No";
  if (py::isinstance<py::int_>(value)) return py::str(value).cast<std::string>();
  // repr gives the shortest decimal that reads back as the same double, so a float taken from a
  // value and set again does not lose digits on the way to text.
  if (py::isinstance<py::float_>(value)) return py::repr(value).cast<std::string>();
  if (py::isinstance<py::str>(value)) return FromPyText(encoding, value);
  if (py::isinstance<py::bytes>(value)) {
    // Bytes become pairs of hex digits with one space between them: b"\x0a\xff" gives "0a ff", the
    // form ValueObject splits for a Bytes value. Empty bytes give an empty text.
    static const char s_Digits[] = "0123456789abcdef";
    std::string text;
    for (const char c : value.cast<std::string>()) {
      if (!text.empty()) text += ' ';
      // The cast keeps a byte above 127 from being sign-extended; a negative value would index
      // before the start of s_Digits.
      text += s_Digits[static_cast<unsigned char>(c) >> 4];
      text += s_Digits[static_cast<unsigned char>(c) & 15];
    }
    return text;
  }
  if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value)) {
    // The first element decides how the whole sequence is read: a str means names joined with ",
    // ", anything else means numbers joined with a space. An empty list skips both loops and gives
    // an empty text.
    std::string text;
    // The names of a Flags value's set bits.
    if (py::len(value) > 0 && py::isinstance<py::str>(value[py::int_(0)])) {
      for (const py::handle item : value) text += (text.empty() ? "" : ", ") + FromPyText(encoding, item);
      return text;
    }
    for (const py::handle item : value) {
      // bool is refused by name because it would pass the int test, and the call below would then
      // write "Yes" or "No" among the numbers. Nested lists and None fail the same condition.
      if (py::isinstance<py::bool_>(item) || !(py::isinstance<py::int_>(item) || py::isinstance<py::float_>(item))) {
        throw py::type_error("an array of numbers takes int or float elements");
      }
      if (!text.empty()) text += ' ';
      // The recursion goes one level deep only, since just an int or a float gets here: [1, 2.5]
      // gives "1 2.5".
      text += ValueText(encoding, item);
    }
    return text;
  }
  throw py::type_error("a value must be a bool, int, float, str, bytes or a list of numbers, not " +
                       py::str(py::type::of(value).attr("__name__")).cast<std::string>());
}

// ---- Named values ----

// A named value as Python's own kind of it (see the stub for the table).
py::object ValueObject(const CKitEncoding& encoding, const CEsmBlockValue& value) {
  // Each case either returns the Python form of its kind or breaks out to the last line, which
  // gives the text unchanged. ValueText goes the other way, so the separators used here and there
  // have to stay the same.
  switch (value.Kind) {
    case EsmValueKind::Number:
      if (value.Text == "Yes" || value.Text == "No") return py::bool_(value.Text == "Yes");
      if (py::object number = NumberObject(value.Text)) return number;
      break;
    case EsmValueKind::Float:
      // The conversion to float_ keeps the Python type steady: NumberObject reads "5" as an int,
      // and a Float value must come back as 5.0 whatever its digits happen to be.
      if (py::object number = NumberObject(value.Text)) return py::float_(number);
      break;
    case EsmValueKind::Flags: {
      py::list names;
      // With "A, B" the first turn finds the separator at 1, adds "A" and moves to 3; the second
      // finds none, takes the rest as "B" and moves past the end. A text without set flags is
      // empty and gives an empty list.
      for (size_t at = 0; at < value.Text.size();) {
        size_t end = value.Text.find(", ", at);
        if (end == std::string::npos) end = value.Text.size();
        names.append(ToPyText(encoding, std::string_view(value.Text).substr(at, end - at)));
        at = end + 2;
      }
      return names;
    }
    case EsmValueKind::Bytes: {
      std::string bytes;
      // Each byte takes three places, two digits and a space, and the last has no space after it.
      // "0a ff" is read at 0 and 3. The test on at + 1 makes sure that both digits are there.
      for (size_t at = 0; at + 1 < value.Text.size(); at += 3) {
        bytes += static_cast<char>(std::strtoul(value.Text.substr(at, 2).c_str(), nullptr, 16));
      }
      return py::bytes(bytes);
    }
    case EsmValueKind::Numbers: {
      py::list numbers;
      // The row decides for the whole list, so that its elements share a type: "1 2" gives [1.0,
      // 2.0] for a Float row, and [1, 2] for another kind or when there is no row.
      const bool floats = value.pRow != nullptr && value.pRow->Kind == EsmFieldKind::Float;
      for (size_t at = 0; at < value.Text.size();) {
        size_t end = value.Text.find(' ', at);
        if (end == std::string::npos) end = value.Text.size();
        py::object number = NumberObject(value.Text.substr(at, end - at));
        if (!number) number = py::str(value.Text.substr(at, end - at));
        numbers.append(floats ? py::float_(number) : number);
        at = end + 1;
      }
      return numbers;
    }
    default: break;
  }
  return ToPyText(encoding, value.Text);
}

// Folding works byte by byte and never changes a length, so comparing the sizes first spares two
// string copies for most pairs that differ.
bool SameFolded(std::string_view a, std::string_view b) { return a.size() == b.size() && FoldName(a) == FoldName(b); }

// The path without its block: "WPDT.Weight" -> "Weight", "ref[3].DATA.Position.Z"
// -> "ref[3].Position.Z", as the library also takes a value's path.
std::string_view WithoutBlock(std::string_view path, std::string& room) {
  // The result views either path or room, so it holds only until room is written again or path
  // goes away. For "ref[3].DATA.Position.Z" start is 7 and dot is 11: room gets "ref[3]." and then
  // "Position.Z". A path with no dot after start comes back whole.
  size_t start = 0;
  if (path.substr(0, 4) == "ref[") {
    start = path.find("].");
    if (start == std::string_view::npos) return path;
    start += 2;
  }
  const size_t dot = path.find('.', start);
  if (dot == std::string_view::npos) return path;
  room.assign(path.substr(0, start));
  room.append(path.substr(dot + 1));
  return room;
}

// The kind of the value a path names and its row, found among the listed values.
struct CValueKind {
  // The defaults describe a path that was not found, which is what FindValueKind returns when both
  // of its passes fail.
  bool Listed = false;  // false: an element of an array of numbers
  EsmValueKind Kind = EsmValueKind::Text;
  const CEsmFieldDef* pRow = nullptr;
};

// Lists all the record's values to find one, which is costly; GetValue therefore remembers the
// answer and calls this once for each type and path.
CValueKind FindValueKind(const CEsmRecord* pRecord, const std::string& path) {
  std::vector<CEsmRecordValue> values;
  ListEsmRecordValues(pRecord, values);
  std::string room;
  // Two passes, so that a full path beats a shortened one: only when no value has exactly this
  // path are the paths compared without their block. Within a pass the first value listed wins,
  // which for "Weight" is the first block that has it.
  for (const bool whole : {true, false}) {
    for (const CEsmRecordValue& value : values) {
      if (SameFolded(whole ? std::string_view(value.Path) : WithoutBlock(value.Path, room), path)) {
        return {true, value.Kind, value.pRow};
      }
    }
  }
  return {};
}

// The library yields only the value's text, so the Python type comes from a second step: the kind
// and row found by FindValueKind, which ValueObject then applies. A path the record lacks returns
// `missing` before anything is remembered about it.
py::object GetValue(const CPyRecord& record, const std::string& path, const py::object& missing) {
  CEsmBlockValue value;
  if (!GetEsmRecordValue(record.pRecord, path, value.Text)) return missing;
  // A path names a value of one kind in every record of a type (the rows are the
  // layouts'): found once by listing a record's values, then known.
  static std::unordered_map<std::string, CValueKind> s_Kinds;
  char type[4];
  EsmTypeToBytes(record.pRecord->GetType(), type);
  // The four type bytes have no terminator, hence the explicit length. Their fixed width makes a
  // separator needless: "WPDT.Weight" in a WEAP record has the key "WEAPwpdt.weight". The map has
  // no lock of its own and relies on `get` being bound without releasing the interpreter lock.
  const std::string key = std::string(type, 4) + FoldName(path);
  auto found = s_Kinds.find(key);
  // Paths that are not among the listed values are remembered too, with Listed false, so they are
  // not searched for again either.
  if (found == s_Kinds.end()) found = s_Kinds.emplace(key, FindValueKind(record.pRecord, path)).first;
  // The value exists, as its text was read above, but it has no entry of its own in the list and
  // so no kind. Its text alone decides: a number if it parses as one, else a str.
  if (!found->second.Listed) {
    if (py::object number = NumberObject(value.Text)) return number;
    return ToPyText(record.pOwner->Encoding(), value.Text);
  }
  value.Kind = found->second.Kind;
  value.pRow = found->second.pRow;
  return ValueObject(record.pOwner->Encoding(), value);
}

// ---- Records ----

void CheckType(const std::string& type) {
  // Checks the length only. Whether the characters form a type is left to ParseKitType, which
  // TypeCode calls afterwards.
  if (type.empty() || type.size() > 4)
    throw py::value_error("a record type is one to four characters, not '" + type + "'");
}

// Turns both kinds of bad type into ValueError. The code is returned as parsed, not folded, so a
// caller that compares types in any letter case has to fold both sides, as `records` and `find`
// do.
EsmType TypeCode(const std::string& type) {
  CheckType(type);
  uint32_t code = 0;
  if (!ParseKitType(type, code)) throw py::value_error("'" + type + "' is no record type");
  return code;
}

// The record points into the file, so it carries a shared pointer that keeps the file alive as
// long as Python holds the record. The file must itself be owned by a shared pointer, or
// shared_from_this throws. The const is cast away because a record's setters change its file.
CPyRecord RecordOf(const CPyFile& file, CEsmRecord* pRecord) {
  return CPyRecord{std::const_pointer_cast<CPyFile>(file.shared_from_this()), pRecord};
}

// The index of the record after the header (the file's records as Python counts them).
int32_t FirstRecord(const CPyFile& file) {
  // 1 when the file starts with a TES3 record, else 0. Length, indexing, iteration and searches
  // all start from it, so in a file of 10 records with a header Python sees 9, and its index 0 is
  // record 1.
  const CEsmFile& esm = file.File();
  return esm.GetNumRecords() > 0 && esm.GetRecord(0)->IsType(EsmTypes::TES3) ? 1 : 0;
}

// Every access to the header comes through here. An empty file, a first record of another class
// and a TES3 record without its HEDR block raise the same error. The dereference at the end relies
// on ThrowPyEsmError not returning.
CEsmTES3& HeaderOf(const CPyFile& file) {
  auto* pHeader = file.File().GetNumRecords() > 0 ? dynamic_cast<CEsmTES3*>(file.File().GetRecord(0)) : nullptr;
  if (pHeader == nullptr || pHeader->GetHeader() == nullptr) {
    ThrowPyEsmError(
        {"'" + file.Name + "' does not start with a TES3 record holding a HEDR block", file.Path, 0, "", 0, ""});
  }
  return *pHeader;
}

// All checks and conversions run before SetKitField, so an unknown name, a wrong type or a text
// that cannot be encoded raises with the record unchanged.
void SetField(const CPyRecord& record, const std::string& name, const py::handle& value) {
  const int32_t id = FieldID(name);
  const CKitEncoding& encoding = record.pOwner->Encoding();
  // A plain int is accepted for a YesNo field only when it is 0 or 1. Shifting right by one leaves
  // 0 for just these two: 2 gives 1 and -1 stays -1, so both are refused. A bool skips the test
  // and becomes "Yes" or "No" in ValueText.
  if (record.pRecord->GetFieldType(id) == EsmFieldType::YesNo && py::isinstance<py::int_>(value) &&
      !py::isinstance<py::bool_>(value) && value.cast<py::int_>().cast<long long>() >> 1 != 0) {
    throw py::value_error("field '" + name + "' takes True or False, not " + py::repr(value).cast<std::string>());
  }
  // A text the code page lacks raises here, before the record is touched.
  const std::string text = ValueText(encoding, value);
  // A refusal comes back as a message rather than an exception; an empty message means that the
  // field was set.
  const std::string why = SetKitField(record.pRecord, id, encoding.ToUtf8(text), encoding);
  if (!why.empty()) throw py::value_error(why);
}

// Two different cases raise KeyError: a name that no record type knows, from FieldID, and a known
// field that this record does not show.
py::object GetField(const CPyRecord& record, const std::string& name) {
  const int32_t id = FieldID(name);
  const char* pText = record.pRecord->GetFieldString(id);
  // A null text and an empty one both count as no field. `in` and fields() use the same test, so
  // the three agree on which fields a record has.
  if (pText == nullptr || *pText == '\0') {
    throw py::key_error(KitTypeText(record.pRecord->GetType()) + " record has no field '" + name + "'");
  }
  return FieldObject(record, id, pText);
}

// Serves both header texts, which differ only in setter, limit and wording. The setter's false
// result becomes a ValueError that names the limit in bytes of the file's code page, not in
// characters.
void SetHeaderText(CPyFile& file, bool author, const py::handle& value) {
  CEsmTES3& header = HeaderOf(file);
  const std::string text = FromPyText(file.Encoding(), value);
  if (!(author ? header.SetAuthor(text) : header.SetDescription(text))) {
    throw py::value_error(std::string(author ? "an author" : "a description") + " holds at most " +
                          std::to_string(author ? CEsmTES3::AUTHOR_SIZE : CEsmTES3::DESCRIPTION_SIZE) +
                          " bytes and no zero byte");
  }
}

// ---- JSON ----

py::str FileToJson(const CPyFile& file, bool fields) {
  // Works through the exporter, which reads a file from disk: the state in memory is saved to a
  // scratch path first, so unsaved changes are part of the JSON, and the file's own path is not
  // touched.
  CPyScratch scratch;
  const std::string path = scratch.PathOf(file.Name.empty() ? "file.esp" : file.Name);
  SavePyFile(file, path);
  // The exporter's output and error streams are both captured, so nothing reaches the process's
  // own streams; the captured errors become the text of the exception when the export fails.
  CKitContext context;
  context.Encoding.Open(file.Encoding().GetName());
  CPyCapture out, errors;
  context.pOut = out.Stream();
  context.pErr = errors.Stream();
  if (RunKitExport(context, path, "", fields) != KIT_EXIT_OK) {
    ThrowPyEsmError({PyCommandReport(errors), file.Path, -1, "", -1, PyCommandReport(errors)});
  }
  // pybind11 decodes a std::string as UTF-8 here, so the exporter has to write UTF-8 whatever the
  // file's code page is.
  return py::str(out.Text());
}

// The code page a JSON form states, else the one given.
std::string JsonEncoding(std::string_view json, const std::string& given) {
  // A plain text search instead of a parse: the key must start and end within the first 4096
  // bytes, and a known name must begin less than 32 bytes after the key starts. When either is
  // missing, the caller's code page stands.
  const size_t key = json.substr(0, 4096).find("\"encoding\"");
  if (key == std::string_view::npos) return given;
  for (const char* const* ppName = g_KitEncodingNames; *ppName != nullptr; ++ppName) {
    const char* pName = *ppName;
    const size_t at = json.find(pName, key);
    if (at != std::string_view::npos && at < key + 32) return pName;
  }
  return given;
}

// The reverse of FileToJson: the text goes to a scratch file, the importer makes a record file of
// it, and that file is loaded under the name asked for.
CPyFilePtr FileFromJson(const py::object& json, const std::string& encoding, const std::string& name) {
  std::string text;
  if (py::isinstance<py::str>(json) || py::isinstance<py::bytes>(json)) {
    text = json.cast<std::string>();
  } else {
    throw py::type_error("from_json takes the JSON form as str or bytes");
  }
  // The name becomes the last part of a scratch path below, so a '/' in it would lead to another
  // folder.
  if (name.empty() || name.find('/') != std::string::npos) throw py::value_error("a file name has no '/'");
  GetPyEncoding(encoding);
  CPyScratch scratch;
  const std::string jsonPath = scratch.PathOf("form.json"), outPath = scratch.PathOf(name);
  if (FILE* pJson = std::fopen(jsonPath.c_str(), "wb")) {
    const bool written = std::fwrite(text.data(), 1, text.size(), pJson) == text.size();
    // fclose is called first, so the stream is closed even after a short write. Its result counts
    // as well, because buffered bytes may fail only when they are flushed.
    if (std::fclose(pJson) != 0 || !written)
      ThrowPyEsmError({"cannot write the JSON form to " + jsonPath, "", -1, "", -1, ""});
  }
  CKitContext context;
  context.Encoding.Open(encoding);
  CPyCapture out, errors;
  context.pOut = out.Stream();
  context.pErr = errors.Stream();
  if (RunKitImport(context, jsonPath, outPath) != KIT_EXIT_OK) {
    // The scratch file's name means nothing to the caller.
    std::string report = PyCommandReport(errors);
    for (const std::string& scratchName : {"'" + jsonPath + "': ", "'" + outPath + "': "}) {
      // Each search starts again from the beginning, so every mention of the scratch path is taken
      // out, along with its quotes and the colon that follows.
      for (size_t at; (at = report.find(scratchName)) != std::string::npos;) report.erase(at, scratchName.size());
    }
    ThrowPyEsmError({"the JSON form cannot be imported: " + report, "", -1, "", -1, report});
  }
  // The code page that the JSON states goes before the argument, so that the texts are read back
  // in the one the form was made for.
  return LoadPyScratchFile(outPath, name, JsonEncoding(text, encoding));
}

// The record types a new record can be made of: those with a class, but a file's
// one header and a response, which belongs after its topic.
bool CanMakeNew(EsmType type) {
  // Refused here before the table is searched, as both types may well have a class in it.
  // new_record turns a false result into ValueError.
  if (type == EsmTypes::TES3 || type == EsmTypes::INFO) return false;
  for (const CEsmRecordCreate* pRow = g_EsmRecordCreate; !pRow->Type.IsEnd(); ++pRow) {
    if (pRow->Type.Folded == type) return true;
  }
  return false;
}

// The header of a file, with its hold on the file.
struct CPyHeader {
  // Only the file is held, not the header record. Each property looks the record up again through
  // HeaderOf, so it shows the file's present state.
  CPyFilePtr pOwner;
};

// Holds the file and a position, not a copy of the records, so a loop over a temporary File keeps
// that file alive until the loop ends.
struct CPyRecordIterator {
  CPyFilePtr pOwner;
  // Counts as the library does, with the header included; __iter__ sets it to FirstRecord so that
  // the header is skipped.
  int32_t Next = 0;
};
}  // namespace

void BindPyFile(py::module_& module) {
  // A Record is a small value made anew by each lookup, and the class defines no __eq__: two
  // lookups of one record give Python objects that do not compare equal, though a change through
  // one shows in the other.
  py::class_<CPyRecord>(module, "Record", "A record of a file. It keeps its file in memory while it is held.")
      .def_property_readonly(
          "type", [](const CPyRecord& r) { return KitTypeText(r.pRecord->GetType()); }, "The four-character type code.")
      .def_property(
          "id", [](const CPyRecord& r) { return ToPyText(r.pOwner->Encoding(), KitRecordID(r.pRecord)); },
          [](const CPyRecord& r, const py::object& id) { SetField(r, "ID", id); },
          "The ID; \"(x, y)\" for an exterior cell without a name and a landscape.")
      .def_property(
          "flags", [](const CPyRecord& r) { return static_cast<uint32_t>(r.pRecord->GetFlags()); },
          [](const CPyRecord& r, uint32_t flags) { r.pRecord->SetFlags(static_cast<int32_t>(flags)); },
          "The record header's flags (0x400 persistent, 0x2000 blocked).")
      .def_property(
          "deleted", [](const CPyRecord& r) { return r.pRecord->IsDeleted(); },
          [](const CPyRecord& r, bool deleted) { r.pRecord->SetDelete(deleted); },
          "The deletion mark (a DELE subrecord): a plugin's way to take a master's record out of the game.")
      .def_property_readonly(
          "file", [](const CPyRecord& r) { return r.pOwner; }, "The file the record belongs to.")
      .def("__getitem__", &GetField, py::arg("field"),
           "The field's value: int, float, bool or str. KeyError when the record has none.")
      .def("__setitem__", &SetField, py::arg("field"), py::arg("value"),
           "Sets the field; ValueError when the record does not take the value.")
      .def(
          "__contains__",
          [](const CPyRecord& r, const std::string& name) {
            // A name missing from the field table raises KeyError here as well; False means that
            // the field is known but this record does not show it.
            const char* pText = r.pRecord->GetFieldString(FieldID(name));
            return pText != nullptr && *pText != '\0';
          },
          py::arg("field"))
      .def(
          "fields",
          [](const CPyRecord& r) {
            py::dict fields;
            for (const int32_t id : KitFieldIDs()) {
              const char* pText = r.pRecord->GetFieldString(id);
              if (pText != nullptr && *pText != '\0') fields[GetEsmFieldName(id)] = FieldObject(r, id, pText);
            }
            return fields;
          },
          "Every field the record shows, by name.")
      .def(
          "values",
          [](const CPyRecord& r) {
            std::vector<CEsmRecordValue> values;
            ListEsmRecordValues(r.pRecord, values);
            py::dict out;
            // Each listed value carries its own kind and row, so ValueObject needs no search,
            // unlike in GetValue.
            for (const CEsmRecordValue& value : values)
              out[py::str(value.Path)] = ValueObject(r.pOwner->Encoding(), value);
            return out;
          },
          "The named values of every data block with a layout, by path (\"WPDT.Weight\").")
      .def("get", &GetValue, py::arg("path"), py::arg("default") = py::none(),
           "The named value at the path (\"WPDT.Weight\", or \"Weight\": the first block that has it); `default` when "
           "the record has none.")
      .def(
          "set",
          [](const CPyRecord& r, const std::string& path, const py::handle& value) {
            // The value is read only to tell two failures apart: a path the record lacks is a
            // KeyError, while a text refused by the setter below is a ValueError.
            std::string current;
            if (!GetEsmRecordValue(r.pRecord, path, current))
              throw py::key_error("the record has no value '" + path + "'");
            const std::string why = SetEsmRecordValue(r.pRecord, path, ValueText(r.pOwner->Encoding(), value));
            if (!why.empty()) throw py::value_error(why);
          },
          py::arg("path"), py::arg("value"),
          "Sets the named value; KeyError for no such value, ValueError for one it cannot hold.")
      .def(
          "subrecords",
          [](const CPyRecord& r) {
            std::vector<CEsmSubRecord*> subs;
            // The pairs are copies, since py::bytes takes its own copy of the data; changing them
            // in Python does not change the record.
            r.pRecord->GetFileSubRecords(subs);
            CKitBytes bytes;
            py::list out;
            for (CEsmSubRecord* pSub : subs)
              out.append(py::make_tuple(KitTypeText(pSub->GetType()), py::bytes(bytes.DataOf(pSub))));
            return out;
          },
          "The subrecords as the file holds them: (type, data) pairs in order.")
      .def("__repr__", [](const CPyRecord& r) {
        return py::str("<Record {} '{}'>")
            .format(KitTypeText(r.pRecord->GetType()), ToPyText(r.pOwner->Encoding(), KitRecordID(r.pRecord)));
      });

  py::class_<CPyRecordIterator>(module, "_RecordIterator")
      .def("__iter__", [](CPyRecordIterator& it) -> CPyRecordIterator& { return it; })
      .def("__next__", [](CPyRecordIterator& it) {
        // The count is read at every step, so a record added at the end of the file during a loop
        // is reached by that loop too.
        if (it.Next >= it.pOwner->File().GetNumRecords()) throw py::stop_iteration();
        return CPyRecord{it.pOwner, it.pOwner->File().GetRecord(it.Next++)};
      });

  // The shared pointer as holder lets Python's File, its Records, Headers and iterators own the
  // same object; the file is freed when the last of them goes.
  py::class_<CPyFile, CPyFilePtr> file(module, "File", "A record file in memory: its header and its records.");
  file.def_property_readonly(
          "path",
          [](const CPyFile& f) { return f.Path.empty() ? py::object(py::none()) : py::object(py::str(f.Path)); },
          "Where it was loaded from; None for a file made in memory.")
      .def_property_readonly(
          "name", [](const CPyFile& f) { return f.Name; }, "The file name a load order knows it by.")
      .def_property_readonly(
          "encoding", [](const CPyFile& f) { return f.Encoding().GetName(); }, "The code page of its texts.")
      .def_property_readonly(
          "header",
          [](CPyFile& f) {
            // Called for its error alone: a file without a usable header raises when `header` is
            // read, not later at the first property.
            HeaderOf(f);
            return CPyHeader{f.shared_from_this()};
          },
          "The header (TES3): author, description, file type, masters.")
      .def("__len__", [](const CPyFile& f) { return f.File().GetNumRecords() - FirstRecord(f); })
      .def("__iter__",
           [](CPyFile& f) {
             return CPyRecordIterator{f.shared_from_this(), FirstRecord(f)};
           })
      .def("__getitem__",
           [](const CPyFile& f, int64_t index) {
             const int64_t count = f.File().GetNumRecords() - FirstRecord(f);
             // Negative indexes count from the end, as in a Python list. With 9 records -1 becomes
             // 8 and reaches library record 9 after the header; -10 becomes -1 and is refused. The
             // narrowing to int32_t comes after the range check, so a huge index cannot wrap into
             // a valid one.
             if (index < 0) index += count;
             if (index < 0 || index >= count) throw py::index_error("record index out of range");
             return RecordOf(f, f.File().GetRecord(static_cast<int32_t>(index) + FirstRecord(f)));
           })
      .def(
          "records",
          [](const CPyFile& f, const std::optional<std::string>& type) {
            py::list out;
            // The 0 is never compared, because the loop tests for a missing type first. A type
            // that is given but wrong raises even for a file without records.
            const EsmType code = type ? FoldEsmType(TypeCode(*type)) : 0;
            const CEsmFile& esm = f.File();
            for (int32_t i = FirstRecord(f); i < esm.GetNumRecords(); ++i) {
              CEsmRecord* pRecord = esm.GetRecord(i);
              if (!type || FoldEsmType(pRecord->GetType()) == code) out.append(RecordOf(f, pRecord));
            }
            return out;
          },
          py::arg("type") = py::none(), "The records, or those of one type (\"WEAP\"), in file order.")
      .def(
          "find",
          [](const CPyFile& f, const std::string& type, const py::handle& id) -> py::object {
            const EsmType code = FoldEsmType(TypeCode(type));
            // The wanted ID is put into the file's code page and folded once, then compared with
            // the folded KitRecordID of each record. That is the text the `id` property shows, so
            // an exterior cell can be found by "(x, y)".
            const std::string wanted = FoldEsmID(FromPyText(f.Encoding(), id).c_str());
            const CEsmFile& esm = f.File();
            for (int32_t i = FirstRecord(f); i < esm.GetNumRecords(); ++i) {
              CEsmRecord* pRecord = esm.GetRecord(i);
              if (FoldEsmType(pRecord->GetType()) == code && FoldEsmID(KitRecordID(pRecord).c_str()) == wanted) {
                return py::cast(RecordOf(f, pRecord));
              }
            }
            return py::none();
          },
          py::arg("type"), py::arg("id"),
          "The first record of the type with the ID (any letter case, as the game), or None.")
      .def(
          "new_record",
          [](CPyFile& f, const std::string& type, const py::handle& id) {
            const EsmType code = TypeCode(type);
            if (!CanMakeNew(code)) throw py::value_error("a new " + type + " record cannot be made here");
            // Converted before the record is created, so an ID that the code page lacks raises
            // while the file is still unchanged.
            const std::string text = FromPyText(f.Encoding(), id);
            if (text.empty()) throw py::value_error("a new record needs an ID");
            const CEsmFile& esm = f.File();
            for (int32_t i = 0; i < esm.GetNumRecords(); ++i) {
              CEsmRecord* pRecord = esm.GetRecord(i);
              // Only records of the same type clash; the same ID in another type is allowed here.
              // Deleted records are not skipped, so their IDs stay taken.
              if (pRecord->GetType() == code && FoldEsmID(pRecord->GetID()) == FoldEsmID(text.c_str())) {
                throw py::value_error("a " + type + " record with that ID exists already");
              }
            }
            CEsmRecord* pRecord = f.File().CreateNewRecord(code);
            if (pRecord == nullptr)
              ThrowPyEsmError({"cannot add a record to '" + f.Name + "'", f.Path, -1, type, -1, ""});
            CPyRecord record = RecordOf(f, pRecord);
            SetField(record, "ID", id);
            return record;
          },
          py::arg("type"), py::arg("id"), "Adds a new record of the type with the ID at the end of the file.")
      .def(
          "delete",
          [](CPyFile& f, const CPyRecord& record) {
            // Compares the File objects, not their paths: a record from a second load of the same
            // path is refused too.
            if (record.pOwner.get() != &f) throw py::value_error("the record belongs to another file");
            // The record stays in the file's list, so the length and the indexes of other records
            // do not change.
            record.pRecord->SetDelete(true);
          },
          py::arg("record"), "Marks the record deleted (as esmkit delete does); `record.deleted = False` clears it.")
      .def(
          "save", [](const CPyFile& f, const py::object& path) { SavePyFile(f, PyPathText(path)); }, py::arg("path"),
          "Writes the file; the target is replaced only once every byte is written.")
      .def("to_json", &FileToJson, py::arg("fields") = true,
           "The file in esmkit's JSON form (as esmkit export writes it; `fields` adds each record's fields by name).")
      .def("__repr__", [](const CPyFile& f) {
        return py::str("<File '{}', {} records>").format(f.Name, f.File().GetNumRecords() - FirstRecord(f));
      });

  // The header is a view of the file's first record; it holds the file as a record does.
  py::class_<CPyHeader>(module, "Header", "The header of a file (its TES3 record).")
      .def_property(
          "author", [](const CPyHeader& h) { return ToPyText(h.pOwner->Encoding(), HeaderOf(*h.pOwner).GetAuthor()); },
          [](const CPyHeader& h, const py::object& text) { SetHeaderText(*h.pOwner, true, text); })
      .def_property(
          "description",
          [](const CPyHeader& h) { return ToPyText(h.pOwner->Encoding(), HeaderOf(*h.pOwner).GetDescription()); },
          [](const CPyHeader& h, const py::object& text) { SetHeaderText(*h.pOwner, false, text); })
      .def_property(
          "file_type",
          [](const CPyHeader& h) { return std::string(CEsmTES3::FileTypeName(HeaderOf(*h.pOwner).GetFileType())); },
          [](const CPyHeader& h, const std::string& type) {
            // The getter can also give "saved game" or "unknown", but these cannot be set, so
            // writing back what was read raises ValueError for such a file.
            if (type != "plugin" && type != "master") throw py::value_error("a file type is 'plugin' or 'master'");
            HeaderOf(*h.pOwner).SetFileType(type == "master" ? ESM_FILE_MASTER : ESM_FILE_PLUGIN);
          },
          "\"plugin\", \"master\", \"saved game\" or \"unknown\"; set as \"plugin\" or \"master\".")
      .def_property_readonly("version", [](const CPyHeader& h) { return HeaderOf(*h.pOwner).GetVersion(); })
      .def_property_readonly(
          "record_count", [](const CPyHeader& h) { return HeaderOf(*h.pOwner).GetRecordCount(); },
          "The count of records the header states.")
      .def_property_readonly(
          "masters",
          [](const CPyHeader& h) {
            py::list masters;
            for (const CEsmMasterEntry& master : HeaderOf(*h.pOwner).GetMasters()) {
              // A negative size stands for one that is not recorded and becomes None; a size of 0
              // stays 0.
              masters.append(
                  py::make_tuple(ToPyText(h.pOwner->Encoding(), master.Name),
                                 master.Size < 0 ? py::object(py::none()) : py::object(py::int_(master.Size))));
            }
            return masters;
          },
          "The masters in order: (name, size) pairs, size None when the header records none.")
      .def("__repr__", [](const CPyHeader& h) { return py::str("<Header of '{}'>").format(h.pOwner->Name); });

  module.def(
      "load",
      [](const py::object& path, const std::string& encoding) {
        // A single file goes through the same loader as a whole load order, as a list of one path,
        // so front() is that file.
        return LoadPyFiles({PyPathText(path)}, encoding, false).front();
      },
      py::arg("path"), py::arg("encoding") = "win1252", "Loads a record file. EsmError when it cannot be read whole.");
  module.def("from_json", &FileFromJson, py::arg("json"), py::arg("encoding") = "win1252",
             py::arg("name") = "imported.esp",
             "A file made from esmkit's JSON form (as esmkit import reads it); `name` is its file name.");
}
