// esmkit: inspects, lists, searches, compares and edits the game's record files.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "app/esmkit/KitCommands.h"
#include "app/esmkit/KitJson.h"
#include "app/esmkit/KitWrite.h"
#include "support/SafeFile.h"

#ifndef ESMKIT_VERSION
// Stands in when the build defines no version of its own. A definition from the build has to be a
// quoted string as well, because --version appends it to a std::string.
#define ESMKIT_VERSION "0.0"
#endif

namespace {
// The last positional argument is the ID or text; those before it are the files,
// which a game configuration may give instead.
bool SplitTarget(std::vector<std::string>& arguments, std::string& target, const char* pWhat, bool configured) {
  // One word alone is enough only when a configuration names the files. With --data DIR, "show
  // iron_dagger" leaves no files here and the load order supplies them later; without it the same
  // line could only be a file with no ID or an ID with no file, and is refused. The empty test
  // comes first and also covers the configured case, so that back() below has an element to read.
  if (arguments.empty() || (arguments.size() < 2 && !configured)) {
    std::fprintf(stderr, "esmkit: give one or more files (or --data DIR, --openmw-cfg FILE) and then the %s\n", pWhat);
    return false;
  }
  // Copied out before the pop, since back() refers to the element that pop_back destroys. On
  // return the vector holds the files alone, in the order they were typed, which is the load
  // order.
  target = arguments.back();
  arguments.pop_back();
  return true;
}

// The options that give a command its load order from the game's configuration.
void AddLoadOrder(CLI::App* pCommand, CKitLoadOrder& order) {
  // The options write straight into the order when the line is parsed, so the order passed in has
  // to live until then. The commands given the same order share its two fields.
  CLI::Option* pData = pCommand->add_option(
      "--data", order.DataDir,
      "The game's \"Data Files\" folder, or the folder holding it and Morrowind.ini: the files its [Game Files] "
      "list, in the game's order (masters, then plugins, each oldest first)");
  CLI::Option* pConfig = pCommand->add_option("--openmw-cfg", order.OpenMWConfig,
                                              "An openmw.cfg: its content files, in its order, from its data folders");
  // Only one configuration can name the load order. Both options on one line are a parse error,
  // which ends with the usage status before a file is opened.
  pData->excludes(pConfig);
}

// Works in three stages: it declares the options, parses the line, then runs the one command that
// was named. The options hold references to the locals declared beside them, so each local must
// stay in scope until the parse is over, and its value there beforehand is the default. Settings
// of the app that subcommands inherit, as fallthrough, have to come before the first
// add_subcommand, because a subcommand copies them when it is created.
int RunCommand(int argc, char** argv) {
  CLI::App app{"esmkit: inspect, list, search, compare and edit the game's record files (masters and plugins)"};
  app.set_version_flag("--version", std::string("esmkit ") + ESMKIT_VERSION);
  // Exactly one command must be named. With none the parse fails, so the dispatch at the end can
  // test the commands one after another without caring about their order.
  app.require_subcommand(1);
  // --encoding and --quiet may stand after the command as well.
  app.fallthrough();

  // The value set here is the default, and it has to be set before add_option because
  // capture_default_str copies it into the help text at that moment.
  std::string encoding = "win1252";
  bool quiet = false;
  app.add_option("--encoding", encoding, "Code page of the files' texts, converted to UTF-8 for output")
      ->check(CLI::IsMember({"win1252", "win1251", "win1250"}))
      ->capture_default_str();
  app.add_flag("-q,--quiet", quiet, "No progress bar while loading");

  // Takes the string by reference, not a copy, since the parse fills it long after this lambda has
  // returned. The string is turned into an EKitFormat only at dispatch. Commands that offer fewer
  // formats, as conflicts with table and json, declare the option themselves.
  auto addFormat = [](CLI::App* pCommand, std::string& format) {
    return pCommand->add_option("--format", format, "Output format")
        ->check(CLI::IsMember({"table", "csv", "json", "jsonl"}))
        ->capture_default_str();
  };

  std::vector<std::string> infoFiles;
  CLI::App* pInfo = app.add_subcommand("info", "Header, masters, record counts per type and damaged records");
  // Not marked required, because --data or --openmw-cfg may supply the files instead. That one of
  // the two was given is checked after the parse, in loadOrder.
  pInfo->add_option("FILE", infoFiles, "Record files");

  CKitListOptions list;
  std::string listFormat = "table";
  CLI::App* pList = app.add_subcommand("list", "One row per record, with the fields asked for");
  pList->add_option("FILE", list.Files, "Record files, in load order");
  // An option bound to a vector would otherwise take all the plain words after it: in "list -t
  // WEAP a.esm" the file would become a second type. With one value per use, a.esm goes to FILE,
  // and two types are written "-t WEAP -t ARMO".
  pList->add_option("-t,--type", list.Types, "Only records of this type (as WEAP); may be repeated")
      ->allow_extra_args(false);
  pList->add_option("--id", list.IDPattern, "Only records whose ID matches this pattern (*, ?, [..]; any case)");
  // The comma gives several fields in the one value each use may take: "-f A,B a.esm" yields the
  // fields A and B and still leaves a.esm as a file.
  pList->add_option("-f,--fields", list.Fields, "Fields to show, by name (see 'esmkit fields')")
      ->delimiter(',')
      ->allow_extra_args(false);
  pList->add_option("--sort", list.Sort, "Fields to sort by; '-' before one sorts it descending")
      ->delimiter(',')
      ->allow_extra_args(false);
  addFormat(pList, listFormat);

  std::vector<std::string> showArguments;
  CKitSearchOptions show;
  CLI::App* pShow = app.add_subcommand("show", "Every field and subrecord of the records with an ID");
  // One positional list takes both the files and the ID, as the parser cannot tell where an
  // open-ended list of files stops. The parser asks for at least one word; SplitTarget then takes
  // the last one off and decides whether enough are left.
  pShow->add_option("FILE ID", showArguments, "Record files, then the ID, or \"(X, Y)\" for a cell's grid")->required();
  pShow->add_option("-t,--type", show.Types, "Only records of this type; may be repeated")->allow_extra_args(false);
  pShow->add_flag("--raw", show.Raw, "Data blocks as their bytes, not their values by name");
  pShow->add_flag("--full", show.Full, "A landscape's heights and textures as whole grids, not summaries");

  std::vector<std::string> findArguments;
  CKitSearchOptions find;
  std::string findFormat = "table";
  CLI::App* pFind = app.add_subcommand("find", "Records whose texts or data hold a text");
  // The text is a single argument, so one with spaces needs quotes: "find a.esm iron dagger" would
  // search the files a.esm and iron for dagger.
  pFind->add_option("FILE TEXT", findArguments, "Record files, then the text")->required();
  pFind->add_option("-t,--type", find.Types, "Only records of this type; may be repeated")->allow_extra_args(false);
  addFormat(pFind, findFormat);

  std::vector<std::string> usesArguments;
  CKitSearchOptions uses;
  std::string usesFormat = "table";
  CLI::App* pUses = app.add_subcommand("uses", "Records that refer to an ID");
  pUses->add_option("FILE ID", usesArguments, "Record files, then the ID")->required();
  pUses->add_option("-t,--type", uses.Types, "Only records of this type; may be repeated")->allow_extra_args(false);
  addFormat(pUses, usesFormat);

  // The format starts as "text", which is not among the names the other commands offer, so it
  // never goes through ParseKitFormat; dispatch only compares it with "json".
  std::string diffA, diffB, diffFormat = "text";
  CLI::App* pDiff = app.add_subcommand(
      "diff", "Records added, removed and changed from A to B; exit 0 when equal, 1 when different, 2 on trouble");
  pDiff->add_option("A", diffA, "The first file")->required();
  pDiff->add_option("B", diffB, "The second file")->required();
  pDiff->add_option("--format", diffFormat, "Output format")
      ->check(CLI::IsMember({"text", "json"}))
      ->capture_default_str();

  std::string objectsFile, objectsOut;
  CLI::App* pObjects = app.add_subcommand("objects", "The XML object list that esm2xml writes, for any file");
  pObjects->add_option("FILE", objectsFile, "Record file")->required();
  pObjects->add_option("-o,--output", objectsOut, "Write to this file instead of standard output");

  CLI::App* pFields = app.add_subcommand("fields", "The field names that list, --sort and show use");
  std::string describeType;
  CLI::App* pDescribe = app.add_subcommand(
      "describe", "The subrecords a record type holds and the values of its data blocks; without a type, the types");
  pDescribe->add_option("TYPE", describeType, "Record type (as WEAP or NPC_)");
  std::vector<std::string> statsFiles;
  std::string statsFormat = "table";
  bool statsLayouts = true;
  CLI::App* pStats = app.add_subcommand(
      "stats", "How much of the data blocks the layouts name, per record and subrecord type (--layouts)");
  pStats->add_option("FILE", statsFiles, "Record files");
  pStats->add_flag("--layouts", statsLayouts, "The layout statistics (the only ones there are)");
  addFormat(pStats, statsFormat);

  std::vector<std::string> roundtripFiles;
  std::string roundtripOut;
  CLI::App* pRoundtrip = app.add_subcommand(
      "roundtrip", "Loads and writes back each file, reporting every record that would change; exit 1 if any does");
  // Required here, unlike for the commands that read a load order, because this command gets no
  // --data or --openmw-cfg to take files from.
  pRoundtrip->add_option("FILE", roundtripFiles, "Record files")->required();
  pRoundtrip->add_option("-o,--output", roundtripOut, "Write the written copy here (one file only)");

  // set, new and delete share their options.
  auto addEdit = [&](const char* pName, const char* pHelp, CKitEditOptions& edit, bool assignments) {
    // The references to the edit options are kept by the parser after this lambda returns, so the
    // caller's structs must outlive the parse; a local or temporary passed in would be left
    // dangling.
    CLI::App* pCommand = app.add_subcommand(pName, pHelp);
    pCommand->add_option("FILE", edit.Target.Input, "Record file")->required();
    pCommand->add_option("-t,--type", edit.Type, "Record type (as WEAP or NPC_)")->required();
    pCommand->add_option("--id", edit.ID, "The record's ID")->required();
    // A second positional after FILE: the first plain word is the input and the ones after it are
    // assignments. Where the command takes none, as delete, a further plain word is a parse error
    // instead of being silently ignored.
    if (assignments) pCommand->add_option("FIELD=VALUE", edit.Assignments, "Fields to set (see 'esmkit fields')");
    // Neither this nor --in-place is required by the parser. Whether the two together name an
    // allowed target is the matter of ResolveKitTarget, which gives its own message.
    pCommand->add_option("-o,--output", edit.Target.Output, "Write the changed file here");
    pCommand->add_flag("--in-place", edit.Target.InPlace,
                       "Replace the input file (safely: written aside, then renamed)");
    return pCommand;
  };
  CKitEditOptions setEdit, newEdit, deleteEdit;
  CLI::App* pSet = addEdit("set", "Sets fields of the records of a type with an ID", setEdit, true);
  CLI::App* pNew = addEdit("new", "Adds a new record of a type with an ID and sets its fields", newEdit, true);
  CLI::App* pDelete = addEdit("delete", "Marks the records of a type with an ID deleted", deleteEdit, false);
  pDelete->add_flag("--undo", deleteEdit.Undo, "Clear the deletion mark instead");

  std::string exportFile, exportOut;
  CLI::App* pExport = app.add_subcommand("export", "The whole file as JSON that import turns back into the same bytes");
  pExport->add_option("FILE", exportFile, "Record file")->required();
  pExport->add_option("-o,--output", exportOut, "Write to this file instead of standard output");
  bool exportFields = false;
  pExport->add_flag("--fields", exportFields, "Write each record's fields by name as well (import sets those edited)");

  CKitConflictsOptions conflicts;
  std::string conflictsFormat = "table";
  CLI::App* pConflicts = app.add_subcommand(
      "conflicts", "Records that two or more plugins define: the files, the winner and what each changes");
  pConflicts->add_option("FILE", conflicts.Files, "Record files, in load order (masters first)");
  pConflicts->add_option("--plugin", conflicts.Plugin, "Only the records this plugin defines (its file name)");
  pConflicts->add_flag("--all", conflicts.All, "Also the master records a single plugin changes (overrides)");
  pConflicts->add_option("--format", conflictsFormat, "Output format")
      ->check(CLI::IsMember({"table", "json"}))
      ->capture_default_str();

  CKitMapOptions map;
  std::string mapColor = "heights";
  CLI::App* pMap = app.add_subcommand("map", "The exterior cells as a PNG picture, with the cells plugins change");
  pMap->add_option("FILE", map.Files, "Record files, in load order (masters first)");
  pMap->add_option("-o,--output", map.Output, "The PNG file to write")->required();
  // Both ends are allowed, so 1 and 64 pass while 0 and 65 are parse errors, and RunKitMap gets no
  // size outside that range from the command line.
  pMap->add_option("--cell-size", map.CellSize, "Pixels along a cell's side")
      ->check(CLI::Range(1, 64))
      ->capture_default_str();
  pMap->add_option("--color", mapColor, "Colour cells by land heights or by region")
      ->check(CLI::IsMember({"heights", "regions"}))
      ->capture_default_str();
  pMap->add_option("--plugin", map.Plugin, "Mark the cells of this plugin only (path or file name)");

  CKitCleanOptions clean;
  std::string cleanFormat = "table";
  CLI::App* pClean = app.add_subcommand(
      "clean", "Records and references of a plugin that only repeat its masters: a report, or taken out");
  // A single plugin, not a list: the positional fills Target.Input, and clean.Files is filled only
  // from a game configuration.
  pClean->add_option("PLUGIN", clean.Target.Input, "The plugin (its masters are found in the load order or beside it)")
      ->required();
  pClean->add_option("-o,--output", clean.Target.Output, "Write the cleaned plugin here");
  pClean->add_flag("--in-place", clean.Target.InPlace, "Replace the plugin, keeping it as PLUGIN.bak");
  pClean->add_option("--format", cleanFormat, "Output format")
      ->check(CLI::IsMember({"table", "json"}))
      ->capture_default_str();

  CKitMergeOptions merge;
  std::string mergeFormat = "table";
  std::vector<std::string> mergeExplain;
  CLI::App* pMerge = app.add_subcommand(
      "merge", "A merged patch: every record two or more plugins change, merged value by value, to load last");
  pMerge->add_option("FILE", merge.Files, "Record files, in load order (masters first)");
  pMerge->add_option("-o,--output", merge.Output, "Write the patch here (as \"Merged Patch.esp\")");
  // Each takes one value and may be given again, so that the files may follow it.
  pMerge->add_option("--exclude", merge.Exclude, "A plugin whose changes are not merged (its file name)")
      ->allow_extra_args(false);
  pMerge->add_option("--skip", merge.Skip, "Leave records out: TYPE, or TYPE:ID")->allow_extra_args(false);
  pMerge->add_option("--only", merge.Only, "Merge records of this type only")->allow_extra_args(false);
  pMerge->add_option("--report", merge.Report, "Write why each merged value won to this file");
  pMerge->add_option("--format", mergeFormat, "Format of the report")
      ->check(CLI::IsMember({"table", "json"}))
      ->capture_default_str();
  // Takes exactly two words, so that files may follow them: "--explain WEAP x a.esm b.esp" leaves
  // two files. One word alone is a parse error, so after the parse the list holds either nothing
  // or the type and the ID.
  pMerge->add_option("--explain", mergeExplain, "Print the merge of one record (TYPE ID) and write nothing")
      ->expected(2);

  // Every command that reads a load order takes it from a game configuration too.
  CKitLoadOrder order;
  // One order can serve all of these because a single command is parsed per run. The loop needs
  // the pointers, so it stands after their declarations; header is declared further down and is
  // added there. A new command that calls loadOrder belongs in this list, or its users could not
  // give a configuration.
  for (CLI::App* pCommand : {pInfo, pList, pShow, pFind, pUses, pStats, pConflicts, pMap, pClean, pMerge})
    AddLoadOrder(pCommand, order);

  std::string importFile, importOut;
  CLI::App* pImport = app.add_subcommand("import", "Rebuilds a record file from its JSON form");
  pImport->add_option("FILE", importFile, "JSON file ('-' for standard input)")->required();
  pImport->add_option("-o,--output", importOut, "The record file to write")->required();

  CKitHeaderOptions header;
  CLI::App* pHeader = app.add_subcommand(
      "header", "The header with its masters checked against the files found; sets author, description, type, sizes");
  pHeader->add_option("FILE", header.File, "Record file")->required();
  pHeader->add_option("--author", header.Author, "Set the author (at most 32 bytes in the code page)");
  pHeader->add_option("--description", header.Description, "Set the description (at most 256 bytes)");
  pHeader
      ->add_option("--type", header.Type,
                   "Make the file a plugin or a master (the header's file type word): the game loads every master "
                   "before every plugin whatever their file times, and a file may name only masters as the files it "
                   "needs; the name's .esp or .esm is left as it is")
      ->check(CLI::IsMember({"plugin", "master"}));
  pHeader->add_flag("--sync-masters", header.SyncMasters,
                    "Record each master's size as the master file found has it; a master not found is named and "
                    "makes the exit status 1");
  pHeader
      ->add_option("--load-order", header.LoadOrder,
                   "Files of the load order, or folders, where masters are looked for before the file's folder")
      ->allow_extra_args(false);
  pHeader->add_option("-o,--output", header.Output, "Write the changed file here");
  pHeader->add_flag("--in-place", header.InPlace, "Replace the input file (safely: written aside, then renamed)");
  AddLoadOrder(pHeader, order);

  try {
    // Help and version requests arrive as exceptions too, so the handler below is not only for
    // errors.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Prints the help, the version or the error message, and returns the parser's own code: 0 for
    // help and version, a number such as 106 for a missing required option. Those numbers are
    // folded into the usage status so that callers see only the tool's own exit codes.
    const int status = app.exit(error);
    return status == 0 ? KIT_EXIT_OK : KIT_EXIT_USAGE;
  }

  // Built after the parse, since it takes its settings from the options. The commands below all
  // receive this one context.
  CKitContext context;
  context.Encoding.Open(encoding);
  context.Load.Progress = !quiet;
  context.Width = KitTerminalWidth();

  // The result of ParseKitFormat is not looked at, because the names that reach this point are
  // defaults or have passed an IsMember check.
  auto format = [](const std::string& name) {
    EKitFormat value = EKitFormat::Table;
    ParseKitFormat(name, value);
    return value;
  };

  // The files of a load order: those the configuration names, then those on the
  // line. A warning about the configuration makes the exit status 1 once the command
  // has done what it could.
  bool orderFound = true;
  // Returns false only when there is nothing to load from, neither files nor a configuration; the
  // caller then ends with the usage status. Trouble inside a configuration still returns true and
  // is remembered in orderFound, so the command runs with what was found. The vector is changed in
  // place and is the one the command then reads.
  auto loadOrder = [&](std::vector<std::string>& files) {
    if (files.empty() && !order.Given()) {
      std::fprintf(stderr, "esmkit: give one or more files, --data DIR or --openmw-cfg FILE\n");
      return false;
    }
    orderFound = ResolveKitLoadOrder(order, files, context.Load, stderr);
    return true;
  };
  // Only a success is lowered: KIT_EXIT_OK with a faulty configuration becomes KIT_EXIT_FAILURE,
  // while any other status of the command is passed on as it is. It reads orderFound when called,
  // so the load order must have been resolved before.
  auto finish = [&](int status) { return status == KIT_EXIT_OK && !orderFound ? KIT_EXIT_FAILURE : status; };

  // The condition is evaluated before either branch, so loadOrder has filled the files and set
  // orderFound by the time the command runs and finish looks at it. The other commands with a load
  // order rely on the same sequence.
  if (pInfo->parsed()) return loadOrder(infoFiles) ? finish(RunKitInfo(context, infoFiles)) : KIT_EXIT_USAGE;
  if (pList->parsed()) {
    list.Format = format(listFormat);
    return loadOrder(list.Files) ? finish(RunKitList(context, list)) : KIT_EXIT_USAGE;
  }
  if (pShow->parsed()) {
    // Has to come before loadOrder: the target is the last word typed, and once the ID is off the
    // list what remains are only files.
    if (!SplitTarget(showArguments, show.Target, "ID", order.Given())) return KIT_EXIT_USAGE;
    show.Files = showArguments;
    return loadOrder(show.Files) ? finish(RunKitShow(context, show)) : KIT_EXIT_USAGE;
  }
  if (pFind->parsed()) {
    if (!SplitTarget(findArguments, find.Target, "text", order.Given())) return KIT_EXIT_USAGE;
    find.Files = findArguments;
    find.Format = format(findFormat);
    return loadOrder(find.Files) ? finish(RunKitFind(context, find)) : KIT_EXIT_USAGE;
  }
  if (pUses->parsed()) {
    if (!SplitTarget(usesArguments, uses.Target, "ID", order.Given())) return KIT_EXIT_USAGE;
    uses.Files = usesArguments;
    uses.Format = format(usesFormat);
    return loadOrder(uses.Files) ? finish(RunKitUses(context, uses)) : KIT_EXIT_USAGE;
  }
  if (pConflicts->parsed()) {
    conflicts.Format = format(conflictsFormat);
    return loadOrder(conflicts.Files) ? finish(RunKitConflicts(context, conflicts)) : KIT_EXIT_USAGE;
  }
  if (pMerge->parsed()) {
    merge.Format = format(mergeFormat);
    // Empty unless --explain was given, in which case ExplainType and ExplainID keep their
    // defaults and the merge runs as usual.
    if (mergeExplain.size() == 2) {
      merge.ExplainType = mergeExplain[0];
      merge.ExplainID = mergeExplain[1];
    }
    return loadOrder(merge.Files) ? finish(RunKitMerge(context, merge)) : KIT_EXIT_USAGE;
  }
  if (pClean->parsed()) {
    clean.Format = format(cleanFormat);
    // Resolved directly and not through loadOrder, which would refuse an empty list. Without a
    // configuration the list stays empty and orderFound stays true, and the masters are looked for
    // beside the plugin.
    if (order.Given()) orderFound = ResolveKitLoadOrder(order, clean.Files, context.Load, stderr);
    return finish(RunKitClean(context, clean));
  }
  // Returned without finish, as no load order is involved and orderFound could not have changed.
  // The status is passed on untouched, since 1 here means that the files differ.
  if (pDiff->parsed()) return RunKitDiff(context, diffA, diffB, diffFormat == "json");
  if (pObjects->parsed()) return RunKitObjects(context, objectsFile, objectsOut);
  if (pFields->parsed()) return RunKitFields(context);
  if (pDescribe->parsed()) return RunKitDescribe(context, describeType);
  if (pStats->parsed()) {
    return loadOrder(statsFiles) ? finish(RunKitStats(context, statsFiles, format(statsFormat))) : KIT_EXIT_USAGE;
  }
  if (pRoundtrip->parsed()) return RunKitRoundtrip(context, roundtripFiles, roundtripOut);
  if (pSet->parsed()) return RunKitSet(context, setEdit);
  if (pNew->parsed()) return RunKitNew(context, newEdit);
  if (pDelete->parsed()) return RunKitDelete(context, deleteEdit);
  if (pExport->parsed()) return RunKitExport(context, exportFile, exportOut, exportFields);
  if (pImport->parsed()) return RunKitImport(context, importFile, importOut);
  if (pMap->parsed()) {
    // The option's check leaves just "heights" and "regions", so one comparison settles it:
    // "regions" gives true and the default "heights" false.
    map.Regions = mapColor == "regions";
    return loadOrder(map.Files) ? finish(RunKitMap(context, map)) : KIT_EXIT_USAGE;
  }
  if (pHeader->parsed()) {
    // The masters are looked for in a game's load order too.
    if (order.Given()) orderFound = ResolveKitLoadOrder(order, header.LoadOrder, context.Load, stderr);
    // Without a configuration orderFound is still true, so finish hands back the command's own
    // status.
    return finish(RunKitHeader(context, header));
  }
  // Not reached while each subcommand has its branch above, since the parse insists on one. A
  // subcommand declared without a branch would end here, with the usage status and no message.
  return KIT_EXIT_USAGE;
}
}  // namespace

// Sets how replaced files are handled before a command can write anything, and lets go of them
// after the command has returned. A command therefore has to hand its status back through
// RunCommand: a call to exit inside it would skip the last step.
int main(int argc, char** argv) {
  // A large file replaced (an export written over the last one) is let go once the
  // command is done, apart, so that the command ends once its output is in place.
  CSafeFile::KeepReplaced(int64_t{16} << 20);
  // The locals of RunCommand, the context among them, are destroyed before the next line runs. The
  // status is kept in a variable so that letting go of the replaced files comes after the command
  // and does not alter its result.
  const int status = RunCommand(argc, argv);
  CSafeFile::LetGoOfReplaced();
  return status;
}
