#!/usr/bin/python3
"""Mouse input for a Wayland compositor that offers wlroots' virtual pointer
(zwlr_virtual_pointer_manager_v1, as sway does), for scripts/terminals.sh: the pointer
device it makes is a real one to the compositor, which sends its events to the window
under the pointer as it does a mouse's.

  wayland_pointer.py WIDTH HEIGHT STEP...
      WIDTH x HEIGHT is the output's size; each step is one of
        move X Y       the pointer to X, Y on the output
        down | up      the left button pressed or released
        wheel N        N wheel steps, down if N > 0, up if N < 0
        hwheel N       N sideways wheel steps, right if N > 0
        SECONDS        a pause (a number with a point: 0.1)
Talks the Wayland wire protocol itself (no Python binding of libwayland in Debian 12).
"""

import os
import socket
import struct
import sys
import time

BTN_LEFT = 0x110


class Connection:
    def __init__(self):
        path = os.path.join(os.environ["XDG_RUNTIME_DIR"], os.environ.get("WAYLAND_DISPLAY", "wayland-0"))
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.next_id = 2  # 1 is the display
        self.buffer = b""

    def new_id(self):
        n = self.next_id
        self.next_id += 1
        return n

    def send(self, obj, opcode, args=b""):
        self.sock.sendall(struct.pack("<II", obj, ((8 + len(args)) << 16) | opcode) + args)

    def events(self):
        """Reads what has arrived: (object, opcode, body) for each whole event."""
        self.buffer += self.sock.recv(65536)
        while len(self.buffer) >= 8:
            obj, word = struct.unpack_from("<II", self.buffer)
            size = word >> 16
            if len(self.buffer) < size:
                break
            yield obj, word & 0xFFFF, self.buffer[8:size]
            self.buffer = self.buffer[size:]

    def roundtrip(self, on_event=None):
        callback = self.new_id()
        self.send(1, 0, struct.pack("<I", callback))  # wl_display.sync
        while True:
            for obj, opcode, body in self.events():
                if obj == callback:
                    return
                if obj == 1 and opcode == 0:  # wl_display.error
                    raise SystemExit("wayland error: " + repr(body))
                if on_event:
                    on_event(obj, opcode, body)


def string_arg(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


def read_string(body, at):
    (n,) = struct.unpack_from("<I", body, at)
    return body[at + 4:at + 4 + n - 1].decode(), at + 4 + n + (-n % 4)


def fixed(value):
    return int(round(value * 256))


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    width, height = int(sys.argv[1]), int(sys.argv[2])
    c = Connection()
    registry = c.new_id()
    c.send(1, 1, struct.pack("<I", registry))  # wl_display.get_registry
    found = {}

    def on_global(obj, opcode, body):
        if obj == registry and opcode == 0:
            (name,) = struct.unpack_from("<I", body)
            interface, at = read_string(body, 4)
            (version,) = struct.unpack_from("<I", body, at)
            found[interface] = (name, version)

    c.roundtrip(on_global)
    interface = "zwlr_virtual_pointer_manager_v1"
    if interface not in found:
        raise SystemExit("the compositor offers no " + interface)
    manager = c.new_id()
    name, _ = found[interface]
    c.send(registry, 0, struct.pack("<I", name) + string_arg(interface) + struct.pack("<II", min(2, found[interface][1]), manager))
    pointer = c.new_id()
    c.send(manager, 0, struct.pack("<II", 0, pointer))  # create_virtual_pointer on the default seat
    c.roundtrip()
    # The compositor tells its clients of the new pointer first; events sent before they
    # have taken it would go nowhere.
    time.sleep(0.5)
    start = time.monotonic()

    def now():
        return int((time.monotonic() - start) * 1000) & 0xFFFFFFFF

    def wheel(axis, n):
        for _ in range(abs(n)):
            step = 1 if n > 0 else -1
            c.send(pointer, 5, struct.pack("<I", 0))  # axis_source: wheel
            c.send(pointer, 7, struct.pack("<IIiI", now(), axis, fixed(15 * step), step & 0xFFFFFFFF))
            c.send(pointer, 4)  # frame
            c.roundtrip()
            time.sleep(0.05)

    steps = sys.argv[3:]
    i = 0
    while i < len(steps):
        step = steps[i]
        if step == "move":
            x, y = float(steps[i + 1]), float(steps[i + 2])
            c.send(pointer, 1, struct.pack("<IIIII", now(), int(x), int(y), width, height))
            c.send(pointer, 4)
            i += 3
        elif step in ("down", "up"):
            c.send(pointer, 2, struct.pack("<III", now(), BTN_LEFT, 1 if step == "down" else 0))
            c.send(pointer, 4)
            i += 1
        elif step in ("wheel", "hwheel"):
            wheel(0 if step == "wheel" else 1, int(steps[i + 1]))
            i += 2
        else:
            time.sleep(float(step))
            i += 1
        c.roundtrip()
    c.send(pointer, 8)  # destroy
    c.roundtrip()


if __name__ == "__main__":
    main()
