"""Prints the directory where this interpreter looks for packages under a prefix (argv[1]).

That is sysconfig's purelib for the prefix in the scheme that the interpreter itself reads there:
the user scheme for the user base (~/.local: ~/.local/lib/python3.11/site-packages, on the path
whenever it exists), the scheme whose purelib the interpreter searches for its own prefixes
(Debian's /usr: /usr/lib/python3/dist-packages, /usr/local: /usr/local/lib/python3.11/dist-packages),
and for any other prefix the plain posix_prefix one, which needs PYTHONPATH (a note on standard
error says so)."""
import os
import site
import sys
import sysconfig


def same(a, b):
    return os.path.realpath(a) == os.path.realpath(b)


def main():
    prefix = os.path.abspath(os.path.expanduser(sys.argv[1]))
    user_base = site.getuserbase()
    if same(prefix, user_base):
        print(sysconfig.get_path("purelib", f"{os.name}_user", vars={"userbase": user_base}))
        return
    searched = [os.path.realpath(p) for p in sys.path if p]
    base = {"base": prefix, "platbase": prefix, "installed_base": prefix,
            "installed_platbase": prefix}
    schemes = [sysconfig.get_default_scheme()] + list(sysconfig.get_scheme_names())
    for scheme in schemes:
        if scheme.endswith("_user") or scheme.endswith("_home"):
            continue
        path = sysconfig.get_path("purelib", scheme, vars=base)
        # Debian's default scheme sends what is installed for the prefix /usr to /usr/local;
        # the package goes under the prefix given, so its system scheme is taken there.
        inside = os.path.relpath(path, prefix)
        if os.path.realpath(path) in searched and not inside.startswith("local" + os.sep):
            print(path)
            return
    # Debian's default scheme puts /usr/local's packages in /usr/local/lib/python3.X/dist-packages,
    # which its sysconfig names as the default scheme's purelib for the prefix /usr.
    for path in searched:
        if path.startswith(os.path.realpath(prefix) + os.sep) and \
                os.path.basename(path) in ("site-packages", "dist-packages"):
            print(path)
            return
    path = sysconfig.get_path("purelib", "posix_prefix", vars=base)
    print(f"python: {prefix} is no prefix this interpreter searches; with PYTHONPATH={path} "
          "it finds the package", file=sys.stderr)
    print(path)


main()
