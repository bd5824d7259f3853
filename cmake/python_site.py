"""Prints where this interpreter looks for modules under the prefix given, relative to it: the
first folder of its module path (the user's own site folder included) that lies under the prefix
in the prefix's lib/ (/usr/lib/python3/dist-packages for /usr on Debian, the version's
dist-packages for /usr/local, the user's site-packages for ~/.local). A prefix it does not search
gets the folder of the interpreter's layout there (a module found through PYTHONPATH) and a
message on standard error saying so."""

import os
import site
import sys
import sysconfig

prefix = os.path.realpath(sys.argv[1])
for folder in [*sys.path, site.getusersitepackages()]:
    if not folder.endswith(("site-packages", "dist-packages")):
        continue
    relative = os.path.relpath(os.path.realpath(folder), prefix)
    if relative.startswith("lib" + os.sep):
        print(relative)
        break
else:
    fallback = sysconfig.get_path("platlib", "posix_prefix", vars={"base": "", "platbase": ""})
    print(fallback.lstrip("/"))
    print(f"-- {sys.executable} does not look for modules under {prefix}: the Python module goes "
          f"into {os.path.join(prefix, fallback.lstrip('/'))}, which PYTHONPATH must name",
          file=sys.stderr)
