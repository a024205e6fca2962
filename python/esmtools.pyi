"""Record files of Morrowind (.esm, .esp): load them, read and change their records
by field and by named value, write them back, and compare a load order's files.

Texts are str, converted from and to each file's code page (win1252, win1251 or
win1250); a str with a character the code page lacks raises UnicodeEncodeError.
"""

import os
from typing import Iterator, Literal, Sequence, TypedDict, Union, overload

StrPath = Union[str, os.PathLike[str]]
Encoding = Literal["win1252", "win1251", "win1250"]

# A field's value: a number, a yes/no, or a text.
FieldValue = Union[int, float, bool, str]
# A named value: Int/UInt rows int (Bool and Flag rows bool), Float rows float,
# Enum rows their name (str), Flags rows the names of their set bits (list[str]; a bit
# without a name as "0x100"), Text rows str, arrays of numbers list[int] or list[float],
# bytes that no row names ("@OFFSET" paths) bytes.
Value = Union[int, float, bool, str, bytes, list[int], list[float], list[str]]

class EsmError(Exception):
    """A record file could not be read or written, or a command failed."""

    file: str | None
    """The path of the file concerned."""
    record: int | None
    """The index of the record that could not be read (the header is record 0)."""
    type: str | None
    """That record's type code."""
    offset: int | None
    """The byte offset of that record's header in the file."""
    report: str
    """The library's own words for what went wrong."""

class Header:
    """The header of a file (its TES3 record). It keeps its file in memory."""

    author: str
    """At most 32 bytes in the code page."""
    description: str
    """At most 256 bytes in the code page."""
    file_type: str
    """"plugin", "master", "saved game" or "unknown"; set as "plugin" or "master"."""
    @property
    def version(self) -> float: ...
    @property
    def record_count(self) -> int:
        """The count of records the header states (brought up to date on save)."""
    @property
    def masters(self) -> list[tuple[str, int | None]]:
        """The masters in order: (file name, size recorded for it or None)."""

class Record:
    """A record of a file. It keeps its file in memory while it is held."""

    @property
    def type(self) -> str:
        """The four-character type code ("WEAP")."""
    id: str
    """The ID; "(x, y)" for an exterior cell without a name and for a landscape."""
    flags: int
    """The record header's flags (0x400 persistent, 0x2000 blocked)."""
    deleted: bool
    """The deletion mark: a plugin's way to take a master's record out of the game."""
    @property
    def file(self) -> File: ...
    def __getitem__(self, field: str) -> FieldValue:
        """A field by name ("Weight", "Value", "Name"; any letter case). KeyError when the
        name is no field or the record has none. Floats are the field's text (two decimals):
        get() reads a block's exact value."""
    def __setitem__(self, field: str, value: FieldValue) -> None:
        """Sets a field; ValueError when the record does not take the value."""
    def __contains__(self, field: str) -> bool: ...
    def fields(self) -> dict[str, FieldValue]:
        """Every field the record shows, by name."""
    def values(self) -> dict[str, Value]:
        """The named values of every data block with a layout, by path ("WPDT.Weight",
        "NPDT.Skills.Alchemy", "NPCO[2].Count", "ref[12].DATA.Position.Z")."""
    def get(self, path: str, default: Value | None = None) -> Value | None:
        """The named value at the path; the path may leave out its block ("Weight",
        "skills.alchemy": the first block that has it) and name an element of an array
        ("heights[3]"). `default` when the record has no such value."""
    def set(self, path: str, value: Value) -> None:
        """Sets a named value: KeyError when the record has none at the path, ValueError
        when the value cannot hold it (a number past its width, an unknown name, a text
        longer than its bytes, another count of numbers)."""
    def subrecords(self) -> list[tuple[str, bytes]]:
        """The subrecords as the file holds them, in order: (type, data)."""

class File:
    """A record file in memory: its header and its records. Iterating, len() and indexing
    cover the records after the header."""

    @property
    def path(self) -> str | None:
        """Where it was loaded from; None for a file made in memory."""
    @property
    def name(self) -> str:
        """The file name a load order knows it by."""
    @property
    def encoding(self) -> str: ...
    @property
    def header(self) -> Header: ...
    def __len__(self) -> int: ...
    def __iter__(self) -> Iterator[Record]: ...
    def __getitem__(self, index: int) -> Record: ...
    def records(self, type: str | None = None) -> list[Record]:
        """The records, or those of one type ("WEAP", any letter case), in file order."""
    def find(self, type: str, id: str) -> Record | None:
        """The first record of the type with the ID (any letter case, as the game)."""
    def new_record(self, type: str, id: str) -> Record:
        """Adds a new record of a type with a class (not TES3 nor INFO) at the end."""
    def delete(self, record: Record) -> None:
        """Marks the record deleted, as esmkit delete does."""
    def save(self, path: StrPath) -> None:
        """Writes the file; the target is replaced only once every byte is written, and
        left as it was when that fails (EsmError)."""
    def to_json(self, fields: bool = True) -> str:
        """The file in esmkit's JSON form, as esmkit export writes it."""

def load(path: StrPath, encoding: Encoding = "win1252") -> File:
    """Loads a record file; EsmError when it cannot be read whole. The interpreter lock
    is released while it loads."""

def load_order(files: StrPath | Sequence[StrPath], encoding: Encoding = "win1252") -> list[File]:
    """Loads a load order at once on every core: paths in load order, or a Morrowind.ini,
    the game's folder holding it or its "Data Files", or an openmw.cfg. The files a
    configuration names must have all their masters among them. EsmError when a file
    cannot be read whole or a configuration has a fault."""

def from_json(json: str | bytes, encoding: Encoding = "win1252", name: str = "imported.esp") -> File:
    """A file made from esmkit's JSON form, as esmkit import reads it; `name` is its file
    name. The form's own "encoding" wins over `encoding`."""

class Change(TypedDict, total=False):
    value: str
    """The value's path ("NPDT.Skills.Alchemy", "FNAM", "ref[Morrowind.esm 12].DATA.Position.Z")."""
    # "from" and "to": the value in the base version and in this one, None where it is
    # absent. For an array of numbers they are its first element that differs, and
    # "count", "differ" and "first" say how many it has, how many differ, which first.
    count: int
    differ: int
    first: int

class VersionEntry(TypedDict, total=False):
    file: str
    master: bool
    changes: list[Change]
    """What this version changes against the base (for the versions after it)."""

class Conflict(TypedDict):
    type: str
    id: str
    kind: Literal["conflict", "override"]
    """"conflict": two or more plugins define it; "override": one plugin changes a master's record."""
    winner: str
    """The file whose version the game uses (the last)."""
    base: str
    """The version the others are compared with: the last master's before the first plugin's."""
    files: list[VersionEntry]

def conflicts(
    files: Sequence[File] | Sequence[StrPath],
    plugin: str | None = None,
    all: bool = False,
    encoding: Encoding = "win1252",
) -> list[Conflict]:
    """The records two or more plugins of the load order define, as esmkit conflicts finds
    them; with `all` also those a single plugin overrides; with `plugin` only those that
    file touches."""

class MergeChoice(TypedDict):
    file: str
    value: str | None
    """The value's text in that file; None when the file lacks it."""

class MergedValue(TypedDict):
    value: str
    """Its path: "WPDT.Weight", "flags", "items[iron dagger, level 1]" (a list entry, whose
    text is how many times the list holds it), "inventory[gold_001].NPCO.Count", "deleted"."""
    base: str | None
    changes: list[MergeChoice]
    """Each plugin that changed it against the base, in load order."""
    result: str | None
    reason: Literal["last change", "bit by bit", "added by", "removed by", "emptied by", "deleted by",
                    "restored by"]
    # "from" (a keyword in Python): the file the result is taken from; None for flags merged bit by bit.

class MergedRecord(TypedDict):
    type: str
    id: str
    written: bool
    """The merged record differs from the load order's last version: the patch holds it."""
    deleted: bool
    base: str
    """The file of the base version: the master's, else the first plugin's."""
    changed_by: list[str]
    values: list[MergedValue]

class LeftToLoadOrder(TypedDict):
    type: str
    id: str
    files: list[str]
    reason: str

class MergeReport(TypedDict):
    records: list[MergedRecord]
    left_to_load_order: list[LeftToLoadOrder]
    """Dialogue, cells, landscapes, path grids and scripts two or more plugins change."""
    written: int
    file: File | None
    """The patch as written to `output`, loaded; None without `output`."""

def merge(
    files: Sequence[File] | Sequence[StrPath],
    output: StrPath | None = None,
    exclude: Sequence[str] = (),
    skip: Sequence[str] = (),
    only: Sequence[str] = (),
    encoding: Encoding = "win1252",
) -> MergeReport:
    """A merged patch, as esmkit merge makes it: every record two or more plugins change,
    merged value by value (the last plugin that changed a value against the master's
    version wins, flags bit by bit) and list entry by entry, with the reason for each
    value. `exclude` names plugins whose changes are not merged, `skip` TYPE or TYPE:ID
    left out, `only` the types merged. With `output` the patch is written there (safely)
    and returned loaded."""

class Removed(TypedDict, total=False):
    type: str
    id: str
    reference: int
    """For a reference taken out of a cell that stays: its number."""
    master: str
    """The master whose version it repeats."""

class CleanReport(TypedDict):
    plugin: str
    records: int
    references: int
    removed: list[Removed]
    file: File
    """The plugin without them (a new File; the one given is unchanged)."""

def clean(plugin: File, masters: Sequence[File] | Sequence[StrPath]) -> CleanReport:
    """The records and references of the plugin that only repeat its masters (copies an
    editor saved by accident), as esmkit clean finds them. Every master the plugin names
    must be given."""
