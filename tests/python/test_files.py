"""Files: loading the corpus, saving byte for byte, the JSON form, and what goes wrong."""

import gc
import os
import struct
import threading
import time

import pytest

import esmtools
from conftest import corpus_files, form, header, misc, weapon

# The header record's count of records: the TES3 header (16 bytes), HEDR's own (8),
# then offset 296 of the block.
COUNT_AT = 16 + 8 + 296


@pytest.mark.parametrize("path", corpus_files(), ids=lambda p: p.name)
def test_corpus_file_loads_and_saves_byte_for_byte(path, tmp_path):
    file = esmtools.load(path)
    assert file.path == str(path) and file.name == path.name
    types = set()
    for record in file:
        types.add(record.type)
        assert isinstance(record.id, str)
        record.fields()
        record.values()
    assert len(types) > 0 and "TES3" not in types

    stated = file.header.record_count
    out = tmp_path / path.name
    file.save(out)
    original, saved = path.read_bytes(), out.read_bytes()
    if stated != len(file):
        # A header that miscounts its records is brought up to date, and only that.
        assert struct.unpack_from("<i", saved, COUNT_AT)[0] == len(file)
        saved = saved[:COUNT_AT] + original[COUNT_AT:COUNT_AT + 4] + saved[COUNT_AT + 4:]
    assert saved == original


def test_load_order_reads_every_file_as_load_does(corpus):
    paths = [corpus / "oaab_data.esm", corpus / "oaab_cells.esp", corpus / "flin.esp"]
    files = esmtools.load_order(paths)
    assert [f.name for f in files] == [p.name for p in paths]
    for file, path in zip(files, paths):
        alone = esmtools.load(path)
        assert len(file) == len(alone)
        assert [r.id for r in file.records("NPC_")] == [r.id for r in alone.records("NPC_")]


def test_header_reads_and_sets(tmp_path):
    file = esmtools.from_json(form(header([("Morrowind.esm", 79837557)]), [misc("a", 1)]), name="h.esp")
    head = file.header
    assert (head.author, head.file_type, head.masters) == ("tests", "plugin", [("Morrowind.esm", 79837557)])
    head.author = "Fargoth"
    head.description = "Wörds of the code page"
    head.file_type = "master"
    file.save(tmp_path / "h.esp")
    again = esmtools.load(tmp_path / "h.esp").header
    assert (again.author, again.description, again.file_type) == ("Fargoth", "Wörds of the code page", "master")
    with pytest.raises(ValueError):
        head.author = "x" * 33
    with pytest.raises(ValueError):
        head.file_type = "save"


def test_json_form_round_trips(corpus):
    file = esmtools.load(corpus / "oaab_cells.esp")
    again = esmtools.from_json(file.to_json(), name="oaab_cells.esp")
    assert again.path is None and again.name == "oaab_cells.esp"
    assert len(again) == len(file)
    for a, b in zip(file, again):
        assert (a.type, a.id, a.flags, a.subrecords()) == (b.type, b.id, b.flags, b.subrecords())


def test_json_form_of_a_changed_file_holds_the_change():
    file = esmtools.from_json(form(header(), [weapon("steel_sword", 20.0, 100, "Steel Sword")]))
    file[0]["Value"] = 150
    again = esmtools.from_json(file.to_json())
    assert again[0].get("WPDT.Value") == 150


def test_new_record_and_delete_are_saved(tmp_path):
    file = esmtools.from_json(form(header(), [misc("old", 1)]))
    added = file.new_record("MISC", "fresh_thing")
    added["Name"] = "Fresh"
    added["Value"] = 7
    file.delete(file.find("misc", "OLD"))
    file.save(tmp_path / "n.esp")
    again = esmtools.load(tmp_path / "n.esp")
    assert again.header.record_count == 2
    assert [(r.id, r.deleted) for r in again] == [("old", True), ("fresh_thing", False)]
    assert again.find("MISC", "fresh_thing")["Value"] == 7
    with pytest.raises(ValueError, match="exists already"):
        file.new_record("MISC", "Fresh_Thing")
    for bad in ["TES3", "INFO", "ZZZZ"]:
        with pytest.raises(ValueError):
            file.new_record(bad, "x")


def test_failed_save_leaves_the_target_as_it_was(tmp_path):
    file = esmtools.from_json(form(header(), [misc("a", 1)]))
    target = tmp_path / "taken"
    target.mkdir()
    (target / "inside").write_text("kept")
    with pytest.raises(esmtools.EsmError) as error:
        file.save(target)
    assert error.value.file == str(target)
    assert os.listdir(tmp_path) == ["taken"] and (target / "inside").read_text() == "kept"


def test_files_that_cannot_be_read_raise(corpus, tmp_path):
    whole = (corpus / "flin.esp").read_bytes()
    (tmp_path / "short.esp").write_bytes(whole[:5000])
    (tmp_path / "text.esp").write_bytes(b"NOT A RECORD FILE AT ALL" * 4)
    cases = [
        ("short.esp", "could not be read", True),
        # The first type code names no record.
        ("text.esp", "not a record file", True),
        ("missing.esp", "No such file", False),
    ]
    for name, words, where in cases:
        with pytest.raises(esmtools.EsmError, match=words) as error:
            esmtools.load(tmp_path / name)
        e = error.value
        assert e.file == str(tmp_path / name) and e.report
        assert (e.offset is not None) == where
    with pytest.raises(esmtools.EsmError) as error:
        esmtools.load(tmp_path / "short.esp")
    assert (error.value.record, error.value.type, error.value.offset) == (42, "MISC", 4994)
    assert "record 42 (MISC) at byte 4994" in str(error.value)
    with pytest.raises(esmtools.EsmError, match="cannot be imported"):
        esmtools.from_json('{"records": [{"type": "WEAPON"}]}')


def test_bad_arguments_raise_type_and_value_errors():
    file = esmtools.from_json(form(header(), [weapon("w", 1.0, 1, "W")]))
    record = file[0]
    cases = [
        (TypeError, lambda: esmtools.load(3)),
        (ValueError, lambda: esmtools.load("x.esp", encoding="utf-8")),
        (ValueError, lambda: file.records("WEAPON")),
        (ValueError, lambda: file.records("")),
        (TypeError, lambda: file.find("WEAP", 5)),
        (IndexError, lambda: file[len(file)]),
        (TypeError, lambda: esmtools.from_json(5)),
        (TypeError, lambda: esmtools.conflicts("one.esp")),
        (TypeError, lambda: file.delete("w")),
        (ValueError, lambda: esmtools.from_json(file.to_json(), name="a/b.esp")),
        (KeyError, lambda: record["NoSuchField"]),
        (TypeError, lambda: record.__setitem__("Value", object())),
    ]
    for kind, call in cases:
        with pytest.raises(kind):
            call()
    assert file[-1].id == "w"


def test_texts_follow_the_code_page():
    text = "Меч"
    with pytest.raises(UnicodeEncodeError) as error:
        esmtools.from_json(form(header(), [misc("a", 1)]))[0]["Name"] = "Sword " + text
    assert error.value.start == 6 and error.value.encoding == "win1252"

    cyrillic = esmtools.from_json(form(header(), [misc("a", 1)], encoding="win1251"), encoding="win1251")
    assert cyrillic.encoding == "win1251"
    cyrillic[0]["Name"] = text
    assert cyrillic[0]["Name"] == text
    assert cyrillic[0].subrecords()[2] == ("FNAM", text.encode("cp1251") + b"\0")
    with pytest.raises(UnicodeEncodeError):
        cyrillic[0]["Name"] = "naïve ☃"


def test_a_record_outlives_its_file(tmp_path):
    file = esmtools.from_json(form(header(), [weapon("kept", 2.0, 10, "Kept")]))
    record, head, records = file[0], file.header, iter(file)
    del file
    gc.collect()
    assert record.id == "kept" and record["Weight"] == 2.0 and head.author == "tests"
    record["Value"] = 11
    assert next(records).get("Value") == 11
    record.file.save(tmp_path / "kept.esp")
    assert esmtools.load(tmp_path / "kept.esp")[0]["Value"] == 11


def test_loading_lets_other_threads_run(corpus):
    paths = [corpus / "oaab_data.esm"] * 40
    started, done, took = threading.Event(), threading.Event(), []

    def load():
        started.set()
        begin = time.perf_counter()
        esmtools.load_order(paths)
        took.append(time.perf_counter() - begin)
        done.set()

    thread = threading.Thread(target=load)
    thread.start()
    started.wait()
    longest, last = 0.0, time.perf_counter()
    while not done.is_set():
        now = time.perf_counter()
        longest, last = max(longest, now - last), now
    thread.join()
    # Held through the load, the lock would stop this thread for all of it.
    assert longest < took[0] / 2, (longest, took[0])
