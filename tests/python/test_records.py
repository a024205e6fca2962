"""Records: fields by name, named values by path, subrecords."""

import pytest

import esmtools
from conftest import form, header, misc, weapon


@pytest.fixture
def sword():
    return esmtools.from_json(form(header(), [weapon("steel_sword", 20.0, 100, "Steel Sword")]))[0]


def test_fields_read_as_python_values(sword):
    fields = sword.fields()
    assert fields["ID"] == "steel_sword" and fields["Name"] == "Steel Sword"
    assert fields["Weight"] == 20.0 and fields["Value"] == 100 and fields["Type"] == "Long Blade"
    assert fields["Persist"] is False
    assert sword["weight"] == sword["Weight"] and "Value" in sword and "Enchant" not in sword
    with pytest.raises(KeyError):
        sword["Enchant"]


# (field, value set, value read back, its named value's path, that value)
FIELD_CASES = [
    ("Weight", 2.5, 2.5, "WPDT.Weight", 2.5),
    ("Value", 4000, 4000, "WPDT.Value", 4000),
    ("Type", "Axe", "Axe", "WPDT.Type", "Axe"),
    ("Name", "Grand Sword", "Grand Sword", None, None),
    ("Persist", True, True, None, None),
    ("IgnoreResist", True, True, "WPDT.Flags", ["IgnoreResist"]),
]


@pytest.mark.parametrize("field, given, shown, path, value", FIELD_CASES, ids=[c[0] for c in FIELD_CASES])
def test_fields_set_and_reach_the_file(sword, tmp_path, field, given, shown, path, value):
    sword[field] = given
    assert sword[field] == shown
    if path:
        assert sword.get(path) == value
    sword.file.save(tmp_path / "s.esp")
    assert esmtools.load(tmp_path / "s.esp")[0][field] == shown


def test_fields_refuse_what_they_cannot_hold(sword):
    for field, value in [("Value", "lots"), ("Type", "Spoon"), ("Value", 2**40), ("Persist", 3)]:
        with pytest.raises(ValueError):
            sword[field] = value


def test_named_values_read_set_and_refuse(sword):
    values = sword.values()
    assert values["WPDT.Weight"] == 20.0 and values["WPDT.Flags"] == [] and values["WPDT.Type"] == "Long Blade"
    assert sword.get("Weight") == sword.get("wpdt.weight") == 20.0
    assert sword.get("NoSuchValue") is None and sword.get("NoSuchValue", 0) == 0
    sword.set("Weight", 0.1)
    sword.set("WPDT.Flags", ["Silver", "IgnoreResist"])
    sword.set("ChopMax", 40)
    assert sword.get("Weight") == pytest.approx(0.1) and sword.get("ChopMax") == 40
    assert sorted(sword.get("Flags")) == ["IgnoreResist", "Silver"]
    for path, value, error in [("NoSuchValue", 1, KeyError), ("ChopMax", 70000, ValueError),
                               ("Type", "Spoon", ValueError), ("Weight", object(), TypeError)]:
        with pytest.raises(error):
            sword.set(path, value)
    assert sword.get("ChopMax") == 40


def test_named_values_of_the_corpus_set_back_unchanged(corpus):
    # Every value read, set again as read, leaves every block as it was.
    file = esmtools.load(corpus / "all_types.esp")
    for record in file:
        before = record.subrecords()
        for path, value in record.values().items():
            record.set(path, value)
        assert record.subrecords() == before, record


def test_values_of_the_corpus_have_their_kinds(corpus):
    file = esmtools.load(corpus / "all_types.esp")
    npc = file.records("NPC_")[0]
    assert isinstance(npc.get("skills.alchemy"), int) and npc.get("skills.alchemy") == npc.get("NPDT.Skills.Alchemy")
    land = file.records("LAND")[0].values()
    assert len(land["VHGT.HeightDeltas"]) == 65 * 65 and all(isinstance(h, int) for h in land["VHGT.HeightDeltas"])
    assert isinstance(land["VHGT.HeightOffset"], float)
    land_record = file.records("LAND")[0]
    land_record.set("VHGT.HeightDeltas[3]", 7)
    assert land_record.get("VHGT.HeightDeltas[3]") == 7 and land_record.get("VHGT.HeightDeltas")[3] == 7


def test_record_header_flags_and_id(sword):
    sword.flags = 0x400
    assert sword["Persist"] is True and sword.flags == 0x400
    sword.id = "better_sword"
    assert sword.id == "better_sword" and sword.subrecords()[0] == ("NAME", b"better_sword\0")
    sword.deleted = True
    assert sword.deleted and any(t == "DELE" for t, _ in sword.subrecords())
    sword.deleted = False
    assert not sword.deleted


def test_records_by_type_and_find():
    file = esmtools.from_json(form(header(), [misc("a", 1), weapon("w", 1.0, 1, "W"), misc("B", 2)]))
    assert [r.id for r in file.records("misc")] == ["a", "B"]
    assert [r.id for r in file] == ["a", "w", "B"] and len(file) == 3
    assert file.find("MISC", "b").id == "B" and file.find("WEAP", "a") is None
