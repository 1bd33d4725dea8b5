#!/usr/bin/env python3
"""The Windows build's `brisvale.exe --serve` under Wine: it answers /metrics with the interfaces
Wine's IP helper gives, in text that promtool finds clean, and the landing page at /.

Usage: wine-serve.py PROGRAM.exe. Run by ctest in the Windows build (scripts/test-windows sets up
Wine's prefix, display and WINEPATH); exits 77 (skipped) without Wine.
"""
import os
import shutil
import socket
import subprocess
import sys
import time
import urllib.request

SKIP = 77


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def fetch(port, path):
    with urllib.request.urlopen("http://127.0.0.1:%d%s" % (port, path), timeout=5) as answer:
        return answer.read().decode("utf-8")


def main():
    wine = shutil.which("wine64") or shutil.which("wine")
    if wine is None:
        print("skipped: Wine is not installed")
        return SKIP
    program = os.path.abspath(sys.argv[1])
    port = free_port()
    server = subprocess.Popen([wine, program, "--serve", "127.0.0.1:%d" % port],
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    try:
        text = None
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline and server.poll() is None:
            try:
                text = fetch(port, "/metrics")
                if "brisvale_interface_receive_bytes_total{" in text:
                    break
            except OSError:
                pass
            time.sleep(0.5)
        assert text is not None, "no answer at /metrics (exit status %s)" % server.poll()
        interfaces = [line for line in text.splitlines()
                      if line.startswith("brisvale_interface_receive_bytes_total{")]
        print("\n".join(line for line in text.splitlines() if line.startswith("brisvale_")))
        assert interfaces, "no interface in the metrics"
        assert "brisvale_build_info{version=" in text
        assert '<a href="/metrics">' in fetch(port, "/")
        if shutil.which("promtool"):
            check = subprocess.run(["promtool", "check", "metrics"], input=text.encode(),
                                   capture_output=True)
            assert check.returncode == 0, check.stdout + check.stderr
            print("promtool check metrics: clean")
        print("%d interface(s) served under Wine" % len(interfaces))
        return 0
    finally:
        server.kill()
        server.wait()


if __name__ == "__main__":
    sys.exit(main())
