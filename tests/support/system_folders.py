# SPDX-License-Identifier: GPL-2.0-or-later
"""One lock, machine-wide, on the system's plug-in folders. The packages' test
installs Vortiga into them and purges it again; a host run beside it (another
build tree's suite on the same machine) would meet a second, system-wide
element, source or plug-in and load it in place of the one under test. The
packages' test holds the lock alone; the host tests share it for as long as
their process runs, so each waits for the other and never sees the other's
files."""
import fcntl
import os

LOCK = "/tmp/vortiga-system-folders.lock"
_held = []


def _hold(mode):
    if _held:
        return
    fd = os.open(LOCK, os.O_RDWR | os.O_CREAT, 0o666)
    try:
        os.fchmod(fd, 0o666)  # a run as another user shares the same lock
    except PermissionError:
        pass
    fcntl.flock(fd, mode)
    _held.append(fd)  # released when the process ends


def share():
    """For a test that runs a host which looks in the system's plug-in folders."""
    _hold(fcntl.LOCK_SH)


def own():
    """For the test that installs into the system's plug-in folders."""
    _hold(fcntl.LOCK_EX)
