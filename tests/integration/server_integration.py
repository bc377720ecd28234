#!/usr/bin/env python3
"""The real talvora-server on loopback, driven by conntest and by raw sockets.

Each case runs on its own loopback address (127.77.<n>.1) and free ports, so
cases can run in parallel with each other and with other tests.

usage: server_integration.py SERVER_BIN CONNTEST_BIN CASE
"""
import os
import re
import signal
import socket
import struct
import subprocess
import sys
import threading
import time
import urllib.request

SERVER_TEST = bytes.fromhex("000600001300")
PROBE = bytes.fromhex("000c00000900") + bytes([0x54, 0x4C, 0x56, 0x52, 0x50, 0x42])
ACK = bytes.fromhex("000620000330")
DATA_TYPE = 0x00000330
REPLY_TYPE = 0x10001300

CASES = [
    "go", "go_other_port", "go_split", "maybe", "maybe_marked_down", "nogo_test_server_stopped",
    "nogo_server_silent", "test_server_unreachable", "ack_stops_resends", "garbage_gets_no_answer",
    "flood_one_source", "bad_config", "metrics_endpoint", "drops_privileges",
]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def host_for(case):
    return "127.77.%d.1" % (CASES.index(case) + 1)


def free_udp_ports(host, count):
    """Ports free on host for UDP; each leaves the next one free too (other-port)."""
    ports = []
    while len(ports) < count:
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind((host, 0))
        port = s.getsockname()[1]
        s.close()
        if port < 65000 and port not in ports and port + 1 not in ports:
            probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            try:
                probe.bind((host, port + 1))
                ports.append(port)
            except OSError:
                pass
            finally:
                probe.close()
    return ports


def free_tcp_port(host):
    s = socket.socket()
    s.bind((host, 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Daemon:
    """talvora-server as a child process; stderr is collected line by line."""

    def __init__(self, binary, args, expect_start=True):
        self.args = [binary] + args
        self.proc = subprocess.Popen(self.args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.lines = []
        self.started = threading.Event()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        if expect_start:
            if not self.started.wait(10):
                self.proc.kill()
                raise Failure("talvora-server did not start: %s\n%s" % (" ".join(self.args), "\n".join(self.lines)))

    def _read(self):
        for line in self.proc.stderr:
            self.lines.append(line.rstrip("\n"))
            if "event=start" in line:
                self.started.set()

    def records(self):
        return [l for l in self.lines if "event=test " in l]

    def wait_for_record(self, pattern, timeout=5.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for line in self.records():
                if re.search(pattern, line):
                    return line
            time.sleep(0.05)
        raise Failure("no test record matching %r; log:\n%s" % (pattern, "\n".join(self.lines)))

    def stop(self):
        """SIGTERM must end the daemon cleanly."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        try:
            rc = self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise Failure("talvora-server ignored SIGTERM")
        self.reader.join(5)
        check(rc == 0, "talvora-server exited with %d after SIGTERM; log:\n%s" % (rc, "\n".join(self.lines)))
        check(any("event=stop " in l for l in self.lines), "no stop line after SIGTERM")


def conntest(binary, host, port, timeout=40):
    proc = subprocess.run([binary, "--server", host, "--server-port", str(port), "--local-port", "0"],
                          capture_output=True, text=True, timeout=timeout)
    return proc.returncode, proc.stdout


def udp_client(host):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((host, 0))
    return s


def receive_all(sock, window):
    """Every datagram that arrives within window seconds."""
    got = []
    deadline = time.monotonic() + window
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            return got
        sock.settimeout(left)
        try:
            got.append(sock.recvfrom(2048))
        except socket.timeout:
            return got


def message_type(data):
    return struct.unpack(">I", data[2:6])[0] if len(data) >= 6 else None


def metrics(host, port):
    text = urllib.request.urlopen("http://%s:%d/metrics" % (host, port), timeout=5).read().decode()
    values = {}
    for line in text.splitlines():
        m = re.match(r'^(\w+)\{(\w+)="(\w+)"\} (\d+)$', line)
        if m:
            values["%s{%s}" % (m.group(1), m.group(3))] = int(m.group(4))
    return values


def expect_verdict(rc, out, code, word, where):
    check(rc == code, "%s: conntest exited %d, expected %d; output:\n%s" % (where, rc, code, out))
    check(out.strip().splitlines()[-1] == word, "%s: last line is not %s:\n%s" % (where, word, out))


# ---- cases -----------------------------------------------------------------


def case_go(server, client, host):
    sp, tp = free_udp_ports(host, 2)
    d = Daemon(server, ["--server-listen", "%s:%d" % (host, sp), "--test-listen", "%s:%d" % (host, tp)])
    try:
        rc, out = conntest(client, host, sp)
        expect_verdict(rc, out, 0, "GO", "go")
        check("<<< Receive Peer-to-Peer test data OK !" in out, "GO without the data line")
        line = d.wait_for_record(r"outcome=ack policy=same-port")
        check(re.search(r"client_at_server=127\.[\d.]+:\d+ client_at_test=127\.[\d.]+:\d+ ", line),
              "record lacks the client's endpoints: " + line)
        check("nat_port_changed=no" in line, "no NAT here, the port cannot change: " + line)
    finally:
        d.stop()


def case_go_other_port(server, client, host):
    sp, tp = free_udp_ports(host, 2)
    d = Daemon(server, ["--server-listen", "%s:%d" % (host, sp), "--test-listen", "%s:%d" % (host, tp),
                        "--policy", "other-port"])
    try:
        rc, out = conntest(client, host, sp)
        expect_verdict(rc, out, 0, "GO", "other-port")
        d.wait_for_record(r"outcome=ack policy=other-port")
    finally:
        d.stop()


def case_go_split(server, client, host):
    """Server and test server as two processes, as on two hosts."""
    sp, tp = free_udp_ports(host, 2)
    t = Daemon(server, ["--server-listen", "none", "--test-listen", "%s:%d" % (host, tp)])
    s = Daemon(server, ["--server-listen", "%s:%d" % (host, sp), "--test-server", "%s:%d" % (host, tp)])
    try:
        rc, out = conntest(client, host, sp)
        expect_verdict(rc, out, 0, "GO", "split")
        line = t.wait_for_record(r"outcome=ack")
        check("client_at_server=-" in line, "a lone test server cannot know the server's view: " + line)
    finally:
        s.stop()
        t.stop()


def case_maybe(server, client, host):
    (sp,) = free_udp_ports(host, 1)
    d = Daemon(server, ["--server-listen", "%s:%d" % (host, sp)])
    try:
        rc, out = conntest(client, host, sp)
        expect_verdict(rc, out, 2, "MAYBE", "maybe")
        check("test server is not available" in out, "MAYBE without the abort line:\n" + out)
    finally:
        d.stop()


def case_maybe_marked_down(server, client, host):
    """Marking the test server down in the config and reloading turns GO into MAYBE."""
    sp, tp = free_udp_ports(host, 2)
    config = "/tmp/talvora-it-%d.conf" % os.getpid()
    with open(config, "w") as f:
        f.write("server-listen = %s:%d\ntest-listen = %s:%d\ntest-server-state = up\n" % (host, sp, host, tp))
    d = Daemon(server, ["--config", config])
    try:
        rc, out = conntest(client, host, sp)
        expect_verdict(rc, out, 0, "GO", "before marking down")
        with open(config, "w") as f:
            f.write("server-listen = %s:%d\ntest-listen = %s:%d\ntest-server-state = down\n" % (host, sp, host, tp))
        d.proc.send_signal(signal.SIGHUP)
        deadline = time.monotonic() + 5
        while not any("event=reload" in l for l in d.lines) and time.monotonic() < deadline:
            time.sleep(0.05)
        rc, out = conntest(client, host, sp)
        expect_verdict(rc, out, 2, "MAYBE", "after marking down")
    finally:
        d.stop()
        os.remove(config)


def case_nogo_test_server_stopped(server, client, host):
    """The named test server is down (its process stopped): six probes, then NO GO."""
    sp, tp = free_udp_ports(host, 2)
    t = Daemon(server, ["--server-listen", "none", "--test-listen", "%s:%d" % (host, tp)])
    s = Daemon(server, ["--server-listen", "%s:%d" % (host, sp), "--test-server", "%s:%d" % (host, tp)])
    try:
        t.proc.send_signal(signal.SIGSTOP)
        rc, out = conntest(client, host, sp)
        expect_verdict(rc, out, 3, "NO GO", "test server stopped")
        check("[Peer to Peer test failed !]" in out, "NO GO without the peer give-up line:\n" + out)
    finally:
        t.proc.send_signal(signal.SIGCONT)
        s.stop()
        t.stop()


def case_nogo_server_silent(server, client, host):
    """A server port that takes datagrams and never answers: three requests, then NO GO."""
    silent = udp_client(host)
    try:
        rc, out = conntest(client, host, silent.getsockname()[1])
        expect_verdict(rc, out, 3, "NO GO", "silent server")
        requests = [d for d, _ in receive_all(silent, 0.2) if d == SERVER_TEST]
        check(len(requests) == 3, "expected 3 requests, got %d" % len(requests))
    finally:
        silent.close()


def case_test_server_unreachable(server, client, host):
    """The reply names a port where nothing listens: ICMP ends the run without a verdict."""
    sp, tp = free_udp_ports(host, 2)
    d = Daemon(server, ["--server-listen", "%s:%d" % (host, sp), "--test-server", "%s:%d" % (host, tp)])
    try:
        rc, out = conntest(client, host, sp)
        check(rc == 1, "unreachable test server: exit %d, expected 1; output:\n%s" % (rc, out))
        check("--------Talvora UDP port unreachable." in out, "exit 1 without the unreachable line:\n" + out)
    finally:
        d.stop()


def case_ack_stops_resends(server, client, host):
    sp, tp = free_udp_ports(host, 2)
    mp = free_tcp_port(host)
    d = Daemon(server, ["--server-listen", "%s:%d" % (host, sp), "--test-listen", "%s:%d" % (host, tp),
                        "--metrics-listen", "%s:%d" % (host, mp)])
    acking, silent = udp_client(host), udp_client(host)
    try:
        for sock in (acking, silent):
            sock.sendto(SERVER_TEST, (host, sp))
            sock.settimeout(5)
            data, _ = sock.recvfrom(64)
            check(message_type(data) == REPLY_TYPE and data[6] == 1, "no reply naming a test server")
        # Both probes at once, and the ACK as soon as the first data is in,
        # well before the first resend is due a second later.
        for sock in (acking, silent):
            sock.sendto(PROBE, (host, tp))
        first, sender = acking.recvfrom(64)
        check(message_type(first) == DATA_TYPE, "first answer to the probe is not data")
        acking.sendto(ACK, sender)
        # The daemon resends once a second until the ACK: over 2.5 s the
        # silent client sees three sends, the acking one none after its ACK.
        later_acking = receive_all(acking, 2.5)
        later_silent = receive_all(silent, 0.1)
        check(later_acking == [], "data kept coming after the ACK: %d datagrams" % len(later_acking))
        silent_data = [x for x, _ in later_silent if message_type(x) == DATA_TYPE]
        # First send and two resends; a loaded machine may shift one either way.
        check(2 <= len(silent_data) <= 4, "a client that does not ACK sees resends (got %d)" % len(silent_data))
        m = metrics(host, mp)
        check(m["talvora_tests_total{ack}"] == 1, "one test ended with ACK: %r" % m)
        d.wait_for_record(r"outcome=ack .*data_sent=1 ")
    finally:
        acking.close()
        silent.close()
        d.stop()


def case_garbage_gets_no_answer(server, client, host):
    sp, tp = free_udp_ports(host, 2)
    mp = free_tcp_port(host)
    d = Daemon(server, ["--server-listen", "%s:%d" % (host, sp), "--test-listen", "%s:%d" % (host, tp),
                        "--metrics-listen", "%s:%d" % (host, mp)])
    sock = udp_client(host)
    garbage = [
        ("empty", b"", sp, "too_short"),
        ("short", b"\x00\x06\x00\x00", sp, "too_short"),
        ("wrong length", bytes.fromhex("000700001300"), sp, "bad_length"),
        ("unknown type", bytes.fromhex("0006deadbeef"), sp, "unknown_type"),
        ("oversized", b"\x00\x06\x00\x00\x13\x00" + b"x" * 1400, sp, "oversized"),
        ("probe on server port", PROBE, sp, "wrong_port"),
        ("wrong pattern", bytes.fromhex("000c00000900") + b"abcdef", tp, "bad_pattern"),
        ("unreferred probe", PROBE, tp, "unreferred"),
        ("stray ack", ACK, tp, "no_test"),
    ]
    try:
        for name, payload, port, _ in garbage:
            sock.sendto(payload, (host, port))
        got = receive_all(sock, 0.5)
        check(got == [], "garbage got answers: %r" % [g[0].hex() for g in got])
        # The socket still works for a well-formed request.
        sock.sendto(SERVER_TEST, (host, sp))
        got = receive_all(sock, 0.5)
        check(len(got) == 1 and message_type(got[0][0]) == REPLY_TYPE, "no reply after the garbage")
        m = metrics(host, mp)
        for name, _, _, reason in garbage:
            check(m.get("talvora_dropped_total{%s}" % reason, 0) >= 1, "%s: not counted as %s" % (name, reason))
    finally:
        sock.close()
        d.stop()


def case_flood_one_source(server, client, host):
    sp, tp = free_udp_ports(host, 2)
    mp = free_tcp_port(host)
    rate, burst = 20, 60
    d = Daemon(server, ["--server-listen", "%s:%d" % (host, sp), "--test-listen", "%s:%d" % (host, tp),
                        "--metrics-listen", "%s:%d" % (host, mp), "--rate-limit", str(rate),
                        "--rate-burst", str(burst)])
    sock = udp_client(host)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 20)
    try:
        start = time.monotonic()
        sent = 0
        for _ in range(20000):
            sock.sendto(SERVER_TEST, (host, sp))
            sent += 1
        got = receive_all(sock, 0.5)
        elapsed = time.monotonic() - start
        received_bytes = sum(len(x) + 28 for x, _ in got)
        allowed = burst + rate * elapsed + 1
        print("flood: sent %d requests in %.2f s, got %d replies (%d bytes with headers), budget %.0f"
              % (sent, elapsed, len(got), received_bytes, allowed))
        check(len(got) <= allowed, "one source got %d replies, budget %.0f" % (len(got), allowed))
        check(len(got) >= burst, "the burst was not served: %d replies" % len(got))
        m = metrics(host, mp)
        # Every request that reached the daemon was answered or counted as
        # over budget (the kernel may drop some before it under load).
        received = m["talvora_received_total{server_test}"]
        answered = m["talvora_sent_total{server_reply_available}"]
        limited = m["talvora_dropped_total{rate_limited}"]
        check(answered + limited == received and limited > 0 and answered == len(got),
              "received %d, answered %d, limited %d, client got %d" % (received, answered, limited, len(got)))
    finally:
        sock.close()
        d.stop()


def case_bad_config(server, client, host):
    config = "/tmp/talvora-it-bad-%d.conf" % os.getpid()
    with open(config, "w") as f:
        f.write("# comment\nserver-listen = %s:4000\npolicy = sometimes\n" % host)
    try:
        for args, expected_rc, expected in [
            (["--config", config], 64, "%s:3: 'sometimes' is not one of same-port, other-port" % config),
            (["--rate-limit", "fast"], 64, "--rate-limit: 'fast' is not a number"),
            (["--frobnicate", "1"], 64, "unknown setting 'frobnicate'"),
        ]:
            proc = subprocess.run([server] + args, capture_output=True, text=True, timeout=10)
            check(proc.returncode == expected_rc, "%s: exit %d" % (args, proc.returncode))
            check(expected in proc.stderr, "%s: stderr %r lacks %r" % (args, proc.stderr, expected))
        # A port that is taken: a clear error, non-zero exit.
        taken = udp_client(host)
        proc = subprocess.run([server, "--server-listen", "%s:%d" % taken.getsockname()],
                              capture_output=True, text=True, timeout=10)
        taken.close()
        check(proc.returncode == 1 and "bind " in proc.stderr, "taken port: %d %r" % (proc.returncode, proc.stderr))
        # A second daemon on a running one's port must fail too, not join its
        # SO_REUSEPORT group and take part of its traffic.
        (sp,) = free_udp_ports(host, 1)
        first = Daemon(server, ["--server-listen", "%s:%d" % (host, sp)])
        try:
            proc = subprocess.run([server, "--server-listen", "%s:%d" % (host, sp)], capture_output=True, text=True,
                                  timeout=10)
            check(proc.returncode == 1 and "Address already in use" in proc.stderr,
                  "second daemon on the same port: %d %r" % (proc.returncode, proc.stderr))
        finally:
            first.stop()
        for flag, word in (("--help", "Usage: talvora-server"), ("--version", "talvora-server ")):
            proc = subprocess.run([server, flag], capture_output=True, text=True, timeout=10)
            check(proc.returncode == 0 and proc.stdout.startswith(word), "%s: %r" % (flag, proc.stdout))
    finally:
        os.remove(config)


def case_metrics_endpoint(server, client, host):
    (sp,) = free_udp_ports(host, 1)
    mp = free_tcp_port(host)
    d = Daemon(server, ["--server-listen", "%s:%d" % (host, sp), "--metrics-listen", "%s:%d" % (host, mp)])
    try:
        sock = udp_client(host)
        sock.sendto(SERVER_TEST, (host, sp))
        check(len(receive_all(sock, 0.5)) == 1, "no reply")
        sock.close()
        m = metrics(host, mp)
        check(m["talvora_received_total{server_test}"] == 1, "request not counted: %r" % m)
        check(m["talvora_sent_total{server_reply_unavailable}"] == 1, "reply not counted: %r" % m)
        try:
            urllib.request.urlopen("http://%s:%d/other" % (host, mp), timeout=5)
            raise Failure("/other should be 404")
        except urllib.error.HTTPError as e:
            check(e.code == 404, "/other gave %d" % e.code)
        d.proc.send_signal(signal.SIGUSR1)
        time.sleep(0.3)
        check(any(l.startswith("talvora_received_total{kind=\"server_test\"} 1") for l in d.lines),
              "SIGUSR1 did not print the counters")
    finally:
        d.stop()


def case_drops_privileges(server, client, host):
    if os.geteuid() != 0:
        print("SKIP: needs root to switch users")
        sys.exit(77)
    (sp,) = free_udp_ports(host, 1)
    d = Daemon(server, ["--server-listen", "%s:%d" % (host, sp), "--user", "nobody"])
    try:
        with open("/proc/%d/status" % d.proc.pid) as f:
            status = f.read()
        uid = re.search(r"^Uid:\s+(\d+)\s+(\d+)\s+(\d+)", status, re.M)
        check(uid and all(int(x) != 0 for x in uid.groups()), "still root after --user nobody: " + uid.group(0))
        sock = udp_client(host)
        sock.sendto(SERVER_TEST, (host, sp))
        check(len(receive_all(sock, 0.5)) == 1, "no reply after dropping privileges")
        sock.close()
    finally:
        d.stop()


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in CASES:
        print(__doc__ + "cases: " + " ".join(CASES), file=sys.stderr)
        return 64
    server, client, case = sys.argv[1:]
    try:
        globals()["case_" + case](server, client, host_for(case))
    except Failure as e:
        print("FAIL %s: %s" % (case, e), file=sys.stderr)
        return 1
    print("PASS %s" % case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
