// esmkit describe: the subrecords a record type holds, from the library's table of
// them, and the named values of its data blocks, from the layouts of the blocks'
// classes.
#include <memory>
#include <set>
#include <utility>

#include "app/esmkit/KitCommands.h"
#include "esm/core/EsmDataForms.h"
#include "esm/core/EsmFields.h"
#include "esm/core/EsmFile.h"
#include "esm/core/EsmShape.h"
#include "esm/core/EsmValues.h"

namespace {
// The record RunKitDescribe makes from a table row belongs to no file, so its holder frees it.
struct CDeleteRecord {
  void operator()(CEsmRecord* pRecord) const { delete pRecord; }
};
// The blocks NewBlock allocates are not added to the record they are asked of, so whoever holds
// one frees it.
struct CDeleteSub {
  void operator()(CEsmSubRecord* pSub) const { delete pSub; }
};
using CSubHolder = std::unique_ptr<CEsmSubRecord, CDeleteSub>;

// The "form" column's word for a subrecord. The switch has no default label, so a compiler that
// checks enum switches can point out a kind added without a word; such a value prints "?".
const char* SubKindText(EsmSubKind kind) {
  switch (kind) {
    case EsmSubKind::Name: return "text";
    case EsmSubKind::Raw: return "bytes";
    case EsmSubKind::Long: return "int32";
    case EsmSubKind::Short: return "int16";
    case EsmSubKind::Byte: return "int8";
    case EsmSubKind::Float: return "float";
    case EsmSubKind::Pair: return "int32 pair";
    case EsmSubKind::Data: return "values";
    case EsmSubKind::Block: return "block";
  }
  return "?";
}

// The "kind" column's word for a block's value; FlagsText adds the bits' names to the one for
// flags.
const char* ValueKindText(EsmValueKind kind) {
  switch (kind) {
    case EsmValueKind::Number: return "number";
    case EsmValueKind::Float: return "float";
    case EsmValueKind::Name: return "name";
    case EsmValueKind::Flags: return "flags";
    case EsmValueKind::Text: return "text";
    case EsmValueKind::Bytes: return "bytes";
    case EsmValueKind::Numbers: return "numbers";
  }
  return "?";
}

// "+", "-", "*", "+*"; "|" for an alternative, whose presence is its place's.
std::string MarksText(const CEsmSubShape& row) {
  // An alternative is settled first, so whether its row is also marked required is not shown.
  if (row.IsAlternative()) return row.IsMany() ? "|*" : "|";
  // Optional has a sign only for a row that does not repeat: an optional row gives "-", an
  // optional repeating one "*", a required repeating one "+*".
  std::string marks = row.IsRequired() ? "+" : (row.IsMany() ? "" : "-");
  return row.IsMany() ? marks + "*" : marks;
}

// A new block of the type as the record makes it, with `size` bytes when the type
// has several forms; null when the record makes none.
CSubHolder NewBlock(CEsmRecord& record, EsmType type, int32_t size) {
  // The holder takes the block at once, and CreateNew fills it before anyone reads its size, its
  // layout or the values of the "new" column.
  CSubHolder pSub(record.AllocNewSubRecord(type, size));
  if (pSub != nullptr) pSub->CreateNew();
  return pSub;
}

// A flag word's kind with the names of its bits: the Bit rows at its offset.
std::string FlagsText(const CEsmDataLayout& layout, const CEsmBlockValue& value) {
  std::string text;
  for (int32_t i = 0; i < layout.NumFields; ++i) {
    const CEsmFieldDef& row = layout.pFields[i];
    // Offset and width must both match, so a word at offset 8 of width 4 takes no names from bits
    // of a narrower value at offset 8.
    if (row.Kind != EsmFieldKind::Bit || row.Offset != value.Offset || row.Width != value.Width) continue;
    // A name in the row itself goes before the one its field ID gives; a bit with neither is left
    // out of the list.
    const char* pName = row.pName != nullptr ? row.pName : GetEsmFieldName(row.FieldID);
    if (pName == nullptr || *pName == '\0') continue;
    // Bits A and B grow the text to " (A" and then " (A, B"; the return closes it as "flags (A,
    // B)". With no named bit the text stays empty and no parentheses appear.
    text += text.empty() ? " (" : ", ";
    text += pName;
  }
  return ValueKindText(value.Kind) + (text.empty() ? text : text + ")");
}

// Appends one table with the values of a new block, headed by its type and size; a block without a
// value layout adds nothing.
void AddValues(CKitContext& context, EsmType type, const CEsmSubRecord& block, std::string& out) {
  const CEsmDataLayout* pLayout = block.GetValueLayout();
  if (pLayout == nullptr) return;
  std::vector<CEsmBlockValue> values;
  ListEsmBlockValues(&block, *pLayout, values);
  CKitTable table({"path", "offset", "width", "kind", "new"});
  for (const CEsmBlockValue& value : values) {
    const std::string kind = value.Kind == EsmValueKind::Flags ? FlagsText(*pLayout, value) : ValueKindText(value.Kind);
    // The value's text is in the files' code page and has to become UTF-8 for the output.
    table.AddRow({value.Path, std::to_string(value.Offset), std::to_string(value.Width), kind,
                  context.Encoding.ToUtf8(value.Text)});
  }
  out += "\n" + KitTypeText(type) + " values (" + std::to_string(block.GetDataSize()) + " bytes):\n";
  out += table.Format(EKitFormat::Table, context.Width);
}

// The answer when no type is named: a line for each row of the creation table, up to the row whose
// type is the end mark. That row is not read beyond its type.
int DescribeTypes(CKitContext& context) {
  CKitTable table({"type", "name", "subrecords"});
  for (const CEsmRecordCreate* pRow = g_EsmRecordCreate; !pRow->Type.IsEnd(); ++pRow) {
    table.AddRow({KitTypeText(pRow->Type.Folded), pRow->pShape->pName, std::to_string(pRow->pShape->NumRows)});
  }
  return WriteKitOutput(context.pOut, table.Format(EKitFormat::Table, context.Width)) ? KIT_EXIT_OK : KIT_EXIT_FAILURE;
}
}  // namespace

// Finds the type's row, makes an empty record of it and asks that record for a block per shape
// row, so forms and sizes come from the classes that handle them. The subrecord table comes first,
// then one value table for each different block.
int RunKitDescribe(CKitContext& context, const std::string& typeName) {
  if (typeName.empty()) return DescribeTypes(context);
  EsmType type = 0;
  // A name that does not parse matches no row, so it runs to the end mark and gets the same
  // message as a type the table lacks.
  const bool parsed = ParseKitType(typeName, type);
  const CEsmRecordCreate* pRow = g_EsmRecordCreate;
  while (!pRow->Type.IsEnd() && !(parsed && pRow->Type.Matches(type))) ++pRow;
  if (pRow->Type.IsEnd()) {
    std::fprintf(context.pErr, "esmkit: no record type '%s' is described ('esmkit describe' lists those that are)\n",
                 typeName.c_str());
    return KIT_EXIT_USAGE;
  }
  const CEsmRecordShape& shape = *pRow->pShape;
  const std::unique_ptr<CEsmRecord, CDeleteRecord> pRecord(pRow->Create());
  // Create takes no type, so it is set here, before the record is asked for its first block.
  pRecord->SetType(pRow->Type.Folded);

  std::string out = KitTypeText(pRow->Type.Folded) + ": " + shape.pName + "\n";
  // Lines of at most 56 characters, so that they fit beside the tables in a narrow terminal.
  out +=
      "Subrecords in file order. + required, - optional,\n"
      "* may repeat, | or the type above; a group repeats as a\n"
      "unit, from its first row. Any record may hold a DELE.\n";
  CKitTable table({"subrecord", "marks", "group", "size", "form", "meaning"});
  // Blocks wait here because their tables follow the whole subrecord table. Being declared after
  // pRecord, they are freed before it.
  std::vector<std::pair<EsmType, CSubHolder>> blocks;
  // Type and size of the blocks already taken, so a type that stands in several rows with the same
  // size gets one value table.
  std::set<std::pair<EsmType, int32_t>> listed;
  for (const CEsmSubShape& row : shape) {
    CSubHolder pSub = NewBlock(*pRecord, row.Type, row.Size);
    // Group 0 and size 0 stand for none and for a variable size. A row the record makes no block
    // for is still listed, with an empty form.
    table.AddRow({KitTypeText(row.Type), MarksText(row), row.Group != 0 ? std::to_string(row.Group) : "",
                  row.Size != 0 ? std::to_string(row.Size) : "var", pSub ? SubKindText(pSub->GetSubKind()) : "",
                  row.pMeaning});
    if (pSub == nullptr) continue;
    // A block of several forms shows each; the forms are told apart by their sizes.
    if (const auto* pForms = dynamic_cast<const CEsmSubDataForms*>(pSub.get())) {
      const CEsmDataForms& forms = pForms->GetForms();
      for (int32_t form = 0; form < forms.Count; ++form) {
        const int32_t size = forms.pForms[form]->Size;
        // Forms of 12 and 24 bytes would give two entries, each with a fresh block of its size;
        // pSub served only to reach the forms and is dropped.
        if (listed.insert({row.Type, size}).second) blocks.emplace_back(row.Type, NewBlock(*pRecord, row.Type, size));
      }
    } else if (pSub->GetValueLayout() != nullptr && listed.insert({row.Type, pSub->GetDataSize()}).second) {
      // The block itself moves into the list, which is fine only because the table row that reads
      // pSub is already written.
      blocks.emplace_back(row.Type, std::move(pSub));
    }
  }
  out += table.Format(EKitFormat::Table, context.Width);
  for (const auto& [blockType, pBlock] : blocks) {
    // NewBlock may have given null for a form's size, and that entry is passed over.
    if (pBlock != nullptr) AddValues(context, blockType, *pBlock, out);
  }
  return WriteKitOutput(context.pOut, out) ? KIT_EXIT_OK : KIT_EXIT_FAILURE;
}
