"""Where a Lab's prefix keeps things: its registry, as `reg` reads and writes
it, and its files."""

import os


class PrefixStore:
    """The part of a Lab that reads and writes its prefix; it runs `reg`
    through the Lab's `wine`."""

    def set_registry(self, key, name, kind, data):
        result = self.wine(["reg", "add", key, "/v", name, "/t", kind, "/d", str(data), "/f"])
        if result.returncode != 0:
            raise AssertionError("reg add %s %s failed: %r" % (key, name, result.stdout))

    def delete_registry(self, key, name):
        """Removes a value; a value that is not there is no error."""
        self.wine(["reg", "delete", key, "/v", name, "/f"])

    def registry_values(self, key):
        """{name: (type, data)} of a key's values as `reg query` shows them;
        {} when the key is missing. Names are given as stored; data as text."""
        result = self.wine(["reg", "query", key])
        values = {}
        if result.returncode != 0:
            return values
        for line in result.stdout.decode("utf-8", "replace").splitlines():
            # reg separates name, type and data by four blanks.
            fields = line.strip().split("    ")
            if len(fields) >= 2 and fields[1].startswith("REG_") and not line.startswith("HKEY_"):
                values[fields[0]] = (fields[1], fields[2] if len(fields) > 2 else "")
        return values

    def registry_value(self, key, name):
        """(type, data) of a registry value, or None."""
        for stored, value in self.registry_values(key).items():
            if stored.lower() == name.lower():
                return value
        return None

    def registry_subkeys(self, key):
        """The names of a key's subkeys, or [] when the key is missing."""
        result = self.wine(["reg", "query", key])
        if result.returncode != 0:
            return []
        # reg spells the root out (HKEY_LOCAL_MACHINE for HKLM).
        tail = "\\" + key.split("\\", 1)[1].lower()
        names = []
        for line in result.stdout.decode("utf-8", "replace").splitlines():
            parent, _, name = line.strip().rpartition("\\")
            if line.startswith("HKEY_") and parent.lower().endswith(tail):
                names.append(name)
        return names

    # --- files ------------------------------------------------------------

    @property
    def system_dir(self):
        """The folder that a 32-bit program's system directory really is."""
        folder = "syswow64" if self.arch == "win64" else "system32"
        return os.path.join(self.prefix, "drive_c", "windows", folder)

    def host_path(self, windows):
        """The file that a C: path of the prefix names; the prefix's folders are
        lower case, whatever case the path uses."""
        drive, _, rest = windows.partition(":")
        if drive.upper() != "C":
            raise AssertionError("not a C: path: %r" % windows)
        path = os.path.join(self.prefix, "drive_c")
        for part in [p for p in rest.split("\\") if p]:
            names = {name.lower(): name for name in os.listdir(path)} if os.path.isdir(path) else {}
            path = os.path.join(path, names.get(part.lower(), part))
        return path

    @property
    def control_ini(self):
        return os.path.join(self.prefix, "drive_c", "windows", "control.ini")
