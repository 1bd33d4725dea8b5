#!/usr/bin/env python3
"""A real Prometheus server scrapes `brisvale --serve` in a network namespace of the test's own.

The namespace holds one end of a veth pair (the other end lies in a second namespace), the program,
Debian's Prometheus (scrape interval one second, its data in a temporary folder) and Debian's node
exporter, each on a loopback port of the namespace. A known number of frames goes over the veth
both ways; Prometheus's HTTP API must then hold exactly those bytes in the interface counters and
in the adapter's history counter, agree with `ip -s -j link` and with the node exporter, pass
promtool's check, and the adapter counter must not go back when the program is started again.

Usage: prometheus-scrape.py PROGRAM. Needs root; exits 77 (skipped) without root or the servers.
"""
import ctypes
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

SKIP = 77
PROMETHEUS_PORT = 19090
BRISVALE_PORT = 19100
NODE_PORT = 19101
PAYLOAD = 1000
# What the veth counts of one datagram: Ethernet, IPv4 and UDP headers and the payload.
FRAME = 14 + 20 + 8 + PAYLOAD

tag = str(os.getpid())
ns_a = "bvscrapeA" + tag
ns_b = "bvscrapeB" + tag
started = []


def run(*command, check=True):
    return subprocess.run(command, check=check, capture_output=True, text=True).stdout


def start(command, env=None, log=None):
    process = subprocess.Popen(["ip", "netns", "exec", ns_a] + command, env=env,
                               stdout=log or subprocess.DEVNULL, stderr=log or subprocess.DEVNULL)
    started.append(process)
    return process


def stop(process, sig=signal.SIGTERM):
    if process.poll() is None:
        process.send_signal(sig)
    try:
        return process.wait(timeout=20)
    except subprocess.TimeoutExpired:
        process.kill()
        return process.wait()


def enter(namespace):
    """The test's own queries go to the namespace's loopback address."""
    libc = ctypes.CDLL(None, use_errno=True)
    fd = os.open("/run/netns/" + namespace, os.O_RDONLY)
    if libc.setns(fd, 0x40000000) != 0:  # CLONE_NEWNET
        raise OSError(ctypes.get_errno(), "setns")
    os.close(fd)


def query(expression):
    """The values of an instant query, by the series' labels."""
    url = "http://127.0.0.1:%d/api/v1/query?%s" % (
        PROMETHEUS_PORT, urllib.parse.urlencode({"query": expression}))
    with urllib.request.urlopen(url, timeout=5) as answer:
        body = json.load(answer)
    assert body["status"] == "success", body
    return [float(series["value"][1]) for series in body["data"]["result"]]


def one(expression):
    values = query(expression)
    return values[0] if len(values) == 1 else None


def link(name):
    """The kernel's 64-bit octet counters of the link, as `ip -s -j link` shows them."""
    stats = json.loads(run("ip", "-n", ns_a, "-s", "-j", "link", "show", "dev", name))[0]["stats64"]
    return stats["rx"]["bytes"], stats["tx"]["bytes"]


def wait_for(what, condition, seconds=30):
    deadline = time.monotonic() + seconds
    while True:
        try:
            result = condition()
        except (OSError, ValueError, KeyError):
            result = None
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.25)


def send(namespace, source, destination, count):
    """Datagrams to an address that the other side's MAC stands for but that no one holds: the
    frames cross the veth and go no further, and no reply comes back."""
    code = ("import socket\n"
            "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
            "s.bind(('%s', 0))\n"
            "for _ in range(%d): s.sendto(bytes(%d), ('%s', 9))\n" % (source, count, PAYLOAD,
                                                                       destination))
    run("ip", "netns", "exec", namespace, sys.executable, "-c", code)


def mac(namespace, name):
    return json.loads(run("ip", "-n", namespace, "-j", "link", "show", "dev", name))[0]["address"]


def main():
    program = os.path.abspath(sys.argv[1])
    if os.geteuid() != 0:
        print("skipped: needs root for network namespaces")
        return SKIP
    for tool in ("ip", "prometheus", "prometheus-node-exporter", "promtool"):
        if shutil.which(tool) is None:
            print("skipped: %s is not installed" % tool)
            return SKIP
    folder = tempfile.mkdtemp(prefix="brisvale-scrape-")
    try:
        return scrape(program, folder)
    finally:
        for process in started:
            stop(process, signal.SIGKILL)
        for namespace in (ns_a, ns_b):
            subprocess.run(["ip", "netns", "del", namespace], capture_output=True)
        shutil.rmtree(folder, ignore_errors=True)


def scrape(program, folder):
    for namespace in (ns_a, ns_b):
        run("ip", "netns", "add", namespace)
        # No IPv6 on the links made from now on: no router solicitations or address checks on the
        # veth, whose bytes would mix with the test's.
        run("ip", "netns", "exec", namespace, "sysctl", "-qw", "net.ipv6.conf.all.disable_ipv6=1",
            "net.ipv6.conf.default.disable_ipv6=1")
        run("ip", "-n", namespace, "link", "set", "lo", "up")
    run("ip", "-n", ns_a, "link", "add", "vA", "type", "veth", "peer", "name", "vB", "netns", ns_b)
    run("ip", "-n", ns_a, "addr", "add", "10.77.0.1/24", "dev", "vA")
    run("ip", "-n", ns_b, "addr", "add", "10.77.0.2/24", "dev", "vB")
    run("ip", "-n", ns_a, "link", "set", "vA", "up")
    run("ip", "-n", ns_b, "link", "set", "vB", "up")
    # Neighbours known for good: no ARP on the veth either.
    run("ip", "-n", ns_a, "neigh", "replace", "10.77.0.9", "lladdr", mac(ns_b, "vB"), "dev", "vA",
        "nud", "permanent")
    run("ip", "-n", ns_b, "neigh", "replace", "10.77.0.8", "lladdr", mac(ns_a, "vA"), "dev", "vB",
        "nud", "permanent")

    config = os.path.join(folder, "prometheus.yml")
    with open(config, "w") as out:
        out.write("global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                  "  evaluation_interval: 1s\n"
                  "scrape_configs:\n"
                  "  - job_name: brisvale\n"
                  "    static_configs: [{targets: ['127.0.0.1:%d']}]\n"
                  "  - job_name: node\n"
                  "    static_configs: [{targets: ['127.0.0.1:%d']}]\n" % (BRISVALE_PORT, NODE_PORT))
    environment = dict(os.environ, XDG_DATA_HOME=os.path.join(folder, "data"),
                       XDG_CONFIG_HOME=os.path.join(folder, "config"))
    environment.pop("DISPLAY", None)
    environment.pop("WAYLAND_DISPLAY", None)
    environment["QT_QPA_PLATFORM"] = "xcb"  # would fail at once if anything wanted a display
    log = open(os.path.join(folder, "servers.log"), "w")
    start(["prometheus", "--config.file=" + config,
           "--storage.tsdb.path=" + os.path.join(folder, "tsdb"),
           "--web.listen-address=127.0.0.1:%d" % PROMETHEUS_PORT], log=log)
    start(["prometheus-node-exporter", "--web.listen-address=127.0.0.1:%d" % NODE_PORT,
           "--collector.disable-defaults", "--collector.netdev"], log=log)
    brisvale = start([program, "--serve", str(BRISVALE_PORT)], env=environment)
    enter(ns_a)

    # promtool on the text the program serves.
    text = wait_for("the program's metrics", lambda: urllib.request.urlopen(
        "http://127.0.0.1:%d/metrics" % BRISVALE_PORT, timeout=5).read())
    check = subprocess.run(["promtool", "check", "metrics"], input=text, capture_output=True)
    assert check.returncode == 0, check.stdout + check.stderr
    print("promtool check metrics: clean")

    wait_for("both targets up", lambda: query('up{job="brisvale"} == 1') and query(
        'up{job="node"} == 1'), seconds=60)

    interface = '{interface="vA"}'
    adapter = '{adapter="vA"}'

    def settled():
        """Prometheus holds the kernel's counters now: (interface rx, tx, adapter rx, tx)."""
        rx, tx = link("vA")
        got = (one("brisvale_interface_receive_bytes_total" + interface),
               one("brisvale_interface_transmit_bytes_total" + interface),
               one("brisvale_adapter_receive_bytes_total" + adapter),
               one("brisvale_adapter_transmit_bytes_total" + adapter))
        return got if got[0] == rx and got[1] == tx and None not in got else None

    before = wait_for("the counters before", settled)
    print("before: interface rx %d tx %d, adapter rx %d tx %d" % before)

    out_frames, in_frames = 700, 300
    send(ns_a, "10.77.0.1", "10.77.0.9", out_frames)
    send(ns_b, "10.77.0.2", "10.77.0.8", in_frames)
    expected = (before[0] + in_frames * FRAME, before[1] + out_frames * FRAME,
                before[2] + in_frames * FRAME, before[3] + out_frames * FRAME)
    after = wait_for("the bytes sent in Prometheus", lambda: settled() == expected and expected)
    print("after %d frames out and %d in: interface rx %d tx %d, adapter rx %d tx %d"
          % ((out_frames, in_frames) + after))
    assert link("vA") == (after[0], after[1])

    # The node exporter reads the same counters.
    wait_for("the node exporter's counters", lambda: one(
        'node_network_receive_bytes_total{device="vA"}') == after[0] and one(
        'node_network_transmit_bytes_total{device="vA"}') == after[1])
    print("node exporter: receive %d transmit %d, equal" % (after[0], after[1]))

    # Ended and started again: the adapter's counter goes on from where it was.
    status = stop(brisvale)
    assert status == 0, "the program ended with status %d" % status
    time.sleep(2)
    brisvale = start([program, "--serve", str(BRISVALE_PORT)], env=environment)
    wait_for("the program back", lambda: query('up{job="brisvale"} == 1'))
    more = 200
    send(ns_a, "10.77.0.1", "10.77.0.9", more)
    expected = (after[0], after[1] + more * FRAME, after[2], after[3] + more * FRAME)
    again = wait_for("the bytes after the restart", lambda: settled() == expected and expected)
    print("after the restart and %d frames more: adapter tx %d" % (more, again[3]))
    resets = one('resets(brisvale_adapter_transmit_bytes_total%s[5m])' % adapter)
    assert resets == 0, "the adapter's counter went back %s times" % resets
    status = stop(brisvale)
    assert status == 0, "the program ended with status %d" % status
    print("the adapter's counter never went back")
    return 0


if __name__ == "__main__":
    sys.exit(main())
