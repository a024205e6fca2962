"""Load orders: reading one from a game configuration, conflicts and clean."""

import json
import os
import subprocess

import pytest

import esmtools
from conftest import form, header, misc


def test_conflicts_agree_with_esmkit(corpus):
    esmkit = os.environ.get("ESMKIT")
    if not esmkit:
        pytest.skip("ESMKIT names no esmkit to compare with")
    paths = [corpus / "oaab_data.esm", corpus / "oaab_cells.esp", corpus / "oaab_leveled_lists.esp"]
    run = subprocess.run([esmkit, "conflicts", "--all", "--format", "json", *map(str, paths)],
                         capture_output=True, text=True)
    expected = json.loads(run.stdout)
    found = esmtools.conflicts(esmtools.load_order(paths), all=True)
    assert len(found) == len(expected) > 0
    for mine, theirs in zip(found, expected):
        assert "'" + mine["id"] + "'" == theirs["id"]
        for key in ("type", "kind", "winner", "base"):
            assert mine[key] == theirs[key]
        for file, other in zip(mine["files"], theirs["files"]):
            assert (file["file"], file["master"]) == (other["file"], other["master"])
            assert len(file.get("changes", [])) == len(other.get("changes", []))
            for change, said in zip(file.get("changes", []), other.get("changes", [])):
                assert change["value"] == said["value"]
                if "change" not in said:
                    assert (change["from"], change["to"]) == (said["from"], said["to"])
    # Paths are loaded as the Files are; a plugin narrows the report to its records.
    assert esmtools.conflicts(paths, all=True) == found
    assert esmtools.conflicts(paths, plugin="oaab_leveled_lists.esp", all=True) == []
    only = esmtools.conflicts(paths, plugin="OAAB_cells.esp", all=True)
    assert only == [c for c in found if any(f["file"] == "oaab_cells.esp" for f in c["files"])]
    with pytest.raises(ValueError):
        esmtools.conflicts(paths, plugin="other.esp")


def small_order():
    base = esmtools.from_json(form(header(master_file=True), [misc("ring", 10), misc("cup", 5)]), name="Base.esm")
    one = esmtools.from_json(form(header([("Base.esm", 1)]), [misc("ring", 10), misc("cup", 6)]), name="one.esp")
    two = esmtools.from_json(form(header([("Base.esm", 1)]), [misc("cup", 7, name="a cup")]), name="two.esp")
    return base, one, two


def test_conflicts_name_the_winner_and_each_change():
    found = esmtools.conflicts(small_order())
    assert [(c["type"], c["id"], c["kind"], c["winner"], c["base"]) for c in found] == [
        ("MISC", "cup", "conflict", "two.esp", "Base.esm")]
    files = found[0]["files"]
    assert files[0] == {"file": "Base.esm", "master": True}
    assert files[1]["changes"] == [{"value": "MCDT.Value", "from": "5", "to": "6"}]
    assert {c["value"] for c in files[2]["changes"]} == {"FNAM", "MCDT.Value"}
    # One plugin's change of a master's record is an override, listed with `all`.
    assert [c["id"] for c in esmtools.conflicts(small_order(), all=True)] == ["ring", "cup"]


def test_clean_takes_out_what_repeats_the_masters(tmp_path):
    base, one, _ = small_order()
    report = esmtools.clean(one, [base])
    assert (report["plugin"], report["records"], report["references"]) == ("one.esp", 1, 0)
    assert report["removed"] == [{"type": "MISC", "id": "ring", "master": "Base.esm"}]
    cleaned = report["file"]
    assert [r.id for r in cleaned] == ["cup"] and cleaned.header.record_count == 1
    assert [r.id for r in one] == ["ring", "cup"]
    cleaned.save(tmp_path / "one.esp")
    assert [r.id for r in esmtools.load(tmp_path / "one.esp")] == ["cup"]
    with pytest.raises(ValueError, match="Base.esm"):
        esmtools.clean(one, [])


def test_load_order_from_a_game_folder(tmp_path):
    data = tmp_path / "Data Files"
    data.mkdir()
    base, one, two = small_order()
    for file in (base, one, two):
        file.save(data / file.name)
    (tmp_path / "Morrowind.ini").write_text("[Game Files]\nGameFile0=Base.esm\nGameFile1=two.esp\n")
    for given in (tmp_path, tmp_path / "Morrowind.ini", str(tmp_path / "Morrowind.ini")):
        assert [f.name for f in esmtools.load_order(given)] == ["Base.esm", "two.esp"]
    (tmp_path / "openmw.cfg").write_text(f'data="{data}"\ncontent=Base.esm\ncontent=one.esp\n')
    assert [f.name for f in esmtools.load_order(tmp_path / "openmw.cfg")] == ["Base.esm", "one.esp"]

    # What the game would not load raises, naming the configuration's fault.
    (tmp_path / "openmw.cfg").write_text(f'data="{data}"\ncontent=one.esp\n')
    with pytest.raises(esmtools.EsmError, match="needs the master 'Base.esm'"):
        esmtools.load_order(tmp_path / "openmw.cfg")
    (tmp_path / "Morrowind.ini").write_text("[Game Files]\nGameFile0=Gone.esm\n")
    with pytest.raises(esmtools.EsmError, match="Gone.esm") as error:
        esmtools.load_order(tmp_path)
    assert error.value.file == str(tmp_path / "Morrowind.ini")


def test_merge_keeps_both_changes_and_says_why(tmp_path):
    base = esmtools.from_json(form(header(master_file=True), [misc("cup", 5, weight=1.0)]), name="Base.esm")
    one = esmtools.from_json(form(header([("Base.esm", 1)]), [misc("cup", 9, weight=1.0)]), name="one.esp")
    two = esmtools.from_json(form(header([("Base.esm", 1)]), [misc("cup", 5, weight=3.0, name="a cup")]),
                             name="two.esp")
    merged = esmtools.merge([base, one, two], output=tmp_path / "patch.esp")
    assert merged["written"] == 1 and merged["left_to_load_order"] == []
    (cup,) = merged["records"]
    assert (cup["type"], cup["id"], cup["base"], cup["changed_by"]) == ("MISC", "cup", "Base.esm", ["one.esp", "two.esp"])
    reasons = {value["value"]: (value["result"], value["reason"], value["from"]) for value in cup["values"]}
    assert reasons["MCDT.Value"] == ("9", "last change", "one.esp")
    assert reasons["MCDT.Weight"] == ("3", "last change", "two.esp")
    assert reasons["FNAM"] == ("a cup", "last change", "two.esp")
    # The patch, written and loaded: one's value, two's weight and name.
    patch = merged["file"]
    record = patch.find("MISC", "cup")
    assert (record.get("MCDT.Value"), record.get("MCDT.Weight"), record["Name"]) == (9, 3.0, "a cup")
    assert [m[0] for m in patch.header.masters] == ["Base.esm", "one.esp", "two.esp"]
    # Without one's changes only two changes the cup: nothing to merge.
    assert esmtools.merge([base, one, two], exclude=["one.esp"])["records"] == []
    with pytest.raises(ValueError):
        esmtools.merge([base, one, two], exclude=["three.esp"])
    with pytest.raises(ValueError):
        esmtools.merge([base, one, two], only=["TOOLONG"])
