#!/usr/bin/python3
"""Checks the package's copyright file as Debian's tools read it:
  check-copyright.py COPYRIGHT ACKNOWLEDGEMENTS_JSON HOLDER
It must parse as a machine-readable copyright file (strictly); every file of
the package is the holder's under GPL-3+, whose text names the GPL-3 on the
system; each acknowledgement of the About window is there with its address,
and one under a GPL or LGPL names the system's copy of that very licence."""

import json
import os
import re
import sys

from debian.copyright import Copyright

copyright_path, acknowledgements_path, holder = sys.argv[1:]
failures = []


def fail(message):
    failures.append(message)


with open(copyright_path, encoding="utf-8") as f:
    text = f.read()
    f.seek(0)
    try:
        parsed = Copyright(f, strict=True)
    except Exception as error:  # the parser's errors have no common base
        sys.exit(f"FAIL: {copyright_path} is no machine-readable copyright file: {error}")

if parsed.header.upstream_name != "Orvane":
    fail(f"Upstream-Name is {parsed.header.upstream_name!r}")
for program in ("usr/bin/orvane", "usr/libexec/orvane/OrvaneHelper", "usr/share/man/man1/orvane.1.gz"):
    files = parsed.find_files_paragraph(program)
    if files is None:
        fail(f"no Files paragraph covers {program}")
        continue
    if files.license.synopsis != "GPL-3+":
        fail(f"{program} is under {files.license.synopsis!r}, not GPL-3+")
    if files.copyright.strip() != holder:
        fail(f"{program}'s copyright is {files.copyright!r}, not {holder!r}")
gpl = [p for p in parsed.all_license_paragraphs() if p.license.synopsis == "GPL-3+"]
if len(gpl) != 1 or "/usr/share/common-licenses/GPL-3" not in gpl[0].license.text:
    fail("no License paragraph GPL-3+ naming /usr/share/common-licenses/GPL-3")
if re.search(r"all rights reserved", text, re.IGNORECASE):
    fail("the file still reserves all rights")

# Each path into the system's licences exists (lintian flags the others).
for path in set(re.findall(r"/usr/share/common-licenses/[^\s,;]*[^\s,;.]", text)):
    if not os.path.isfile(path):
        fail(f"{path} does not exist")

# The acknowledgements, as the header's comment lists them: each from its
# "name (link)" line to the next one.
with open(acknowledgements_path, encoding="utf-8") as f:
    acknowledgements = json.load(f)
comment = parsed.header.comment or ""
starts = []
for entry in acknowledgements:
    heading = f"{entry['name']} ({entry['link']})"
    at = comment.find(heading)
    if at < 0:
        fail(f"the acknowledgement {heading} is missing")
    else:
        starts.append((at, entry))
starts.sort(key=lambda s: s[0])
for i, (at, entry) in enumerate(starts):
    block = comment[at : starts[i + 1][0] if i + 1 < len(starts) else len(comment)]
    licence = entry.get("license", "")
    if licence.split("\n")[0] not in block:
        fail(f"{entry['name']}'s licence is missing")
    spdx = re.search(r"\b(L?GPL)-(\d+\.\d+)-(only|or-later)\b", licence)
    if not spdx:
        continue
    # The named file is that licence: the LGPL or GPL of that version.
    kind = "GNU LESSER GENERAL PUBLIC LICENSE" if spdx.group(1) == "LGPL" else "GNU GENERAL PUBLIC LICENSE"
    version = re.sub(r"\.0$", "", spdx.group(2))
    paths = re.findall(r"/usr/share/common-licenses/[^\s,;]*[^\s,;.]", block)
    if not paths:
        fail(f"{entry['name']} ({spdx.group(0)}) names no file in /usr/share/common-licenses")
        continue
    with open(paths[0], encoding="utf-8") as f:
        head = " ".join(f.read(400).split())
    if not head.startswith(kind) or not re.search(rf"\bVersion {re.escape(version)}\b", head):
        fail(f"{entry['name']} ({spdx.group(0)}) names {paths[0]}, which is {head[:60]!r}")

for message in failures:
    print(f"FAIL: {message}", file=sys.stderr)
if failures:
    sys.exit(1)
print(f"check-copyright: ok ({len(acknowledgements)} acknowledgements)")
