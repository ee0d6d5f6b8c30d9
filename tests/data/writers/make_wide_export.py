#!/usr/bin/env python3
"""Writes wide_export.txd beside this script: a classic-layout dictionary of 105 files shaped
like a large real export. One hub file (Client) has 40 children, four smaller hubs have 5 to 12
children each, some children are parents in turn or have two parents, one pair of files is joined
by two relations, and six files have no relation at all. Every child holds its parent's key field
under the parent's name and a duplicate key on it, so that the relation's child key names real
fields. The output depends on nothing but this script; run it again after changing it.
"""

import random
from pathlib import Path

rng = random.Random(21)
TYPES = ["STRING(20)", "STRING(40)", "CSTRING(12)", "LONG", "SHORT", "DECIMAL(11,2)", "DATE",
         "TIME", "BYTE", "STRING(@P###-####P)", "REAL"]
WORDS = ["Name", "Code", "Street", "City", "Zip", "Phone", "Amount", "Quantity", "Status",
         "Opened", "Closed", "Remarks", "Balance", "Limit", "Reference", "Priority", "Weight",
         "Discount", "Category", "Owner", "Rate", "Country", "Email", "Contact"]

files = {}    # name -> {"prefix", "fields": [(name, type)], "keys": [(name, [fields], primary)]}
order = []
relations = []  # (parent, parent key, child, child key, update, delete)


def add_file(name, extra_fields):
    prefix = name[:3].upper()
    taken = {f["prefix"] for f in files.values()}
    letter = 0
    while prefix in taken:
        prefix = name[:2].upper() + str(letter + 1)  # CL1, CL2, ... for the later Cl... files
        letter += 1
    fields = [(name + "Id", "LONG")]
    for word in rng.sample(WORDS, extra_fields):
        fields.append((word, rng.choice(TYPES)))
    files[name] = {"prefix": prefix, "fields": fields,
                   "keys": [("Key" + name + "Id", [name + "Id"], True)]}
    order.append(name)


def relate(parent, child, rules=("CASCADE", "RESTRICT")):
    field = parent + "Id"
    child_file = files[child]
    if all(f[0] != field for f in child_file["fields"]):
        child_file["fields"].insert(1, (field, "LONG"))
    key = "By" + parent
    if all(k[0] != key for k in child_file["keys"]):
        child_file["keys"].append((key, [field], False))
    relations.append((parent, "Key" + parent + "Id", child, key) + rules)


HUBS = {"Client": 40, "Product": 12, "Employee": 9, "Supplier": 6, "Warehouse": 5}
NOUNS = ["Order", "Invoice", "Payment", "Visit", "Contract", "Claim", "Ticket", "Booking",
         "Account", "Shipment", "Note", "Quote", "Refund", "Survey", "Complaint", "Letter",
         "Call", "Meeting", "Project", "Budget", "Credit", "Statement", "Reminder", "Campaign",
         "Voucher", "Subscription", "Renewal", "Delivery", "Return", "Audit", "Document",
         "Agreement", "Mandate", "Deposit", "Transfer", "Estimate", "Approval", "Incident",
         "Request", "Feedback", "Line", "Batch", "Stock", "Price", "Bin", "Shift", "Skill",
         "Leave", "Salary", "Review", "Training", "Catalog", "Rating", "Lot", "Pallet", "Count",
         "Zone", "Schedule", "Alert"]
for hub in HUBS:
    add_file(hub, rng.randint(6, 18))
children = {}
for hub, count in HUBS.items():
    children[hub] = []
    for noun in rng.sample(NOUNS, count):
        name = hub[:3] + noun
        add_file(name, rng.randint(2, 16))
        relate(hub, name, (rng.choice(["CASCADE", "RESTRICT", "CLEAR"]), rng.choice(["RESTRICT", "CASCADE"])))
        children[hub].append(name)
# Some children of the big hub have a second parent among the smaller hubs, and a few are
# parents of their own.
for name in rng.sample(children["Client"], 14):
    relate(rng.choice(["Product", "Employee", "Supplier"]), name)
for parent in rng.sample(children["Client"], 6) + rng.sample(children["Product"], 3):
    for suffix in rng.sample(["Line", "Log", "Detail"], rng.randint(1, 3)):
        name = parent + suffix
        add_file(name, rng.randint(2, 9))
        relate(parent, name)
# Two relations join the same pair of files.
relate("Employee", children["Employee"][0], ("RESTRICT", "RESTRICT"))
relations[-1] = relations[-1][:3] + (relations[-1][3],) + ("RESTRICT", "CLEAR")
# Unconnected files fill the dictionary up to 105.
while len(order) < 105:
    add_file("Lookup" + WORDS[len(order) % len(WORDS)] + str(len(order)), rng.randint(1, 5))

lines = ["[DICTIONARY]", "[FILES]"]
for name in order:
    f = files[name]
    lines.append(name.ljust(21) + f"FILE,DRIVER('DRVX'),PRE({f['prefix']}),CREATE")
    for key, components, primary in f["keys"]:
        text = "KEY(" + ",".join(f"{f['prefix']}:{c}" for c in components) + ")"
        text += ",NOCASE,OPT,PRIMARY" if primary else ",DUP,NOCASE"
        lines.append(key.ljust(21) + text)
        lines.append("")
    lines.append("Record                   RECORD")
    for field, kind in f["fields"]:
        lines.append(f"{f['prefix']}:{field}".ljust(27) + kind)
        lines.append("")
    lines.append("                         END")
    lines.append("")
lines.append("[RELATIONS]")
for parent, parent_key, child, child_key, update, delete in relations:
    p, c = files[parent]["prefix"], files[child]["prefix"]
    lines += [f"              RELATION,ONE:MANY,UPDATE({update}),DELETE({delete})",
              parent.ljust(14) + f"FILE({p}:{parent_key})",
              child.ljust(18) + f"RELATED_FILE({c}:{child_key})",
              "        END", "        END", "        END"]
out = Path(__file__).with_name("wide_export.txd")
out.write_text("\n".join(lines) + "\n", encoding="ascii", newline="\r\n")
print(f"{len(order)} files, {len(relations)} relations, "
      f"{sum(len(f['fields']) for f in files.values())} fields")
