"""Fixtures of the Python module's tests: the corpus beside the project and small
files made through the JSON form."""

import json
import os
import pathlib

import pytest

ROOT = pathlib.Path(os.environ.get("ESM_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
# ESM_CORPUS names the corpus when the project is checked out elsewhere.
CORPUS = pathlib.Path(os.environ.get("ESM_CORPUS", ROOT.parent / "shared" / "corpus"))


def corpus_files():
    if not CORPUS.is_dir():
        return []
    return sorted(p for p in CORPUS.iterdir() if p.suffix in (".esp", ".esm"))


@pytest.fixture
def corpus():
    if not CORPUS.is_dir():
        pytest.skip(f"no corpus at {CORPUS}")
    return CORPUS


def header(masters=(), master_file=False, count=0):
    """A header record in the JSON form: the masters as (name, size) pairs."""
    subs = [{"type": "HEDR", "size": 300, "values": {"Version": 1.3, "RecordCount": count,
                                                     "Flags": ["Master"] if master_file else [],
                                                     "Author": "tests", "Description": ""}}]
    for name, size in masters:
        subs += [{"type": "MAST", "text": name}, {"type": "DATA", "longs": [size, 0]}]
    return {"type": "TES3", "id": "", "flags": 0, "subrecords": subs}


def misc(id, value, weight=1.0, name="a thing"):
    return {"type": "MISC", "id": id, "flags": 0, "subrecords": [
        {"type": "NAME", "text": id}, {"type": "MODL", "text": "m\\thing.nif"}, {"type": "FNAM", "text": name},
        {"type": "MCDT", "size": 12, "values": {"Weight": weight, "Value": value, "Unknown": 0}}]}


def weapon(id, weight, value, name):
    return {"type": "WEAP", "id": id, "flags": 0, "subrecords": [
        {"type": "NAME", "text": id}, {"type": "MODL", "text": "w\\blade.nif"}, {"type": "FNAM", "text": name},
        {"type": "WPDT", "size": 32, "values": {"Weight": weight, "Value": value, "Type": "Long Blade",
                                                "Health": 100, "Speed": 1, "Reach": 1, "EnchantPts": 0,
                                                "ChopMin": 1, "ChopMax": 5, "SlashMin": 1, "SlashMax": 5,
                                                "ThrustMin": 1, "ThrustMax": 5, "Flags": []}}]}


def form(head, records, encoding="win1252"):
    return json.dumps({"encoding": encoding, "format": "esmkit", "version": 2, "header": head, "records": records})
