"""The saver's resource ids, read from the header that its resource script
and its code share, and the platform's own button ids."""

import os
import re

IDOK = 1
IDCANCEL = 2

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources",
                       "resource_ids.h")) as _header:
    globals().update({name: int(value)
                      for name, value in re.findall(r"^#define (ID\w+) (\d+)", _header.read(), re.M)})
