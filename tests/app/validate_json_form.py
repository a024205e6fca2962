"""Validates JSON files against a JSON Schema (Draft 2020-12).

usage: validate_json_form.py SCHEMA FILE...

Prints each fault (file, place in the document, message), at most a few per file,
and exits 1 when any file does not fit; 2 when jsonschema is not installed.
"""
import json
import sys

try:
    import jsonschema
except ImportError:
    print("jsonschema is not installed (Debian: python3-jsonschema)", file=sys.stderr)
    sys.exit(2)


def main(argv):
    with open(argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failed = False
    for path in argv[2:]:
        with open(path, encoding="utf-8") as f:
            document = json.load(f)
        for n, error in enumerate(validator.iter_errors(document)):
            if n == 5:
                print(f"{path}: more faults", file=sys.stderr)
                break
            place = "/".join(str(p) for p in error.absolute_path)
            print(f"{path}: /{place}: {error.message[:300]}", file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
