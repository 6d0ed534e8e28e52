#!/usr/bin/env python3
"""Keep-alive clients through restarts: CLIENTS threads (default 16), each on one keep-alive
connection (a new one when the server closes it), send POST <path> with <body> for SECONDS
seconds; SIGHUP goes to the process named by the pid file at each time of --hup (seconds from
the start). Prints the replies of every BUCKET (default 0.25 s) and, per restart, the longest
gap without a reply and the buckets without one (up to the next restart or the end), the
replies in the 5 s before and after, and the failed requests (an error status, a refused or
failed new connection, or a reply whose envelope is not a success), and the requests that got no
reply within --timeout (default 60 s, past the server's 30 s command time-out).

Usage: sighup_clients.py <port> <pid file> [--path /ping] [--body '{}'] [--cookie c]
                         [--seconds 16] [--hup 3,8,13] [--settle 120] [--timeout 60]
--settle: the restarts start once the clients have had as many replies as there are clients, up
to that many seconds late (0: from the start).
"""
import argparse
import http.client
import os
import signal
import threading
import time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("port", type=int)
    ap.add_argument("pidfile")
    ap.add_argument("--path", default="/ping")
    ap.add_argument("--body", default="{}")
    ap.add_argument("--cookie", default="")
    ap.add_argument("--clients", type=int, default=16)
    ap.add_argument("--seconds", type=float, default=16)
    ap.add_argument("--hup", default="3,8,13")
    ap.add_argument("--bucket", type=float, default=0.25)
    ap.add_argument("--settle", type=float, default=0)
    ap.add_argument("--timeout", type=float, default=60)
    a = ap.parse_args()

    start = time.monotonic()
    end = start + a.seconds
    lock = threading.Lock()
    replies = []  # monotonic times of the replies
    failures = []  # (time, text)
    unanswered = []  # times of the requests that got no reply within --timeout
    waits = []  # (seconds from sending to the reply, time of the reply) of each reply
    headers = {"Content-Type": "application/json"}
    if a.cookie:
        headers["Cookie"] = a.cookie

    def client():
        conn = None
        while time.monotonic() < end:
            try:
                if conn is None:
                    conn = http.client.HTTPConnection("127.0.0.1", a.port, timeout=a.timeout)
                sent = time.monotonic()
                conn.request("POST", a.path, a.body, headers)
                r = conn.getresponse()
                body = r.read()
                now = time.monotonic()
                with lock:
                    waits.append((now - sent, now))
                    # An error envelope is a failed request, however fast it comes.
                    if r.status == 200 and b'"errcode":0' in body:
                        replies.append(now)
                    elif r.status == 200:
                        failures.append((now - start, body[:120].decode("utf-8", "replace")))
                    else:
                        failures.append((now - start, "status %d" % r.status))
                if r.getheader("Connection", "").lower() == "close":
                    conn.close()
                    conn = None
            except (OSError, http.client.HTTPException) as e:
                # A keep-alive connection the server closed between requests: the next try
                # opens another; only a refused or failed new connection is a failure.
                fresh = conn is None
                if isinstance(e, TimeoutError):
                    # Sent and never answered: counted whatever the connection.
                    with lock:
                        unanswered.append(time.monotonic() - start)
                    fresh = False
                if conn is not None:
                    conn.close()
                conn = None
                if fresh:
                    with lock:
                        failures.append((time.monotonic() - start, type(e).__name__))
                    time.sleep(0.01)
        if conn is not None:
            conn.close()

    threads = [threading.Thread(target=client) for _ in range(a.clients)]
    for t in threads:
        t.start()
    hups = [float(x) for x in a.hup.split(",") if x]
    if a.settle and hups:
        # A cold first instance on a loaded database answers its first requests tens of seconds
        # late: that is no restart's gap. The restarts (and the run's end) move by the time until
        # every client has had a reply, at most --settle seconds.
        waited = time.monotonic()
        while time.monotonic() - waited < a.settle:
            with lock:
                if len(replies) >= a.clients:
                    break
            time.sleep(0.05)
        shift = time.monotonic() - start
        print("first replies after %.1f s: restarts from there" % shift)
        start += shift
        end += shift
        with lock:
            replies[:] = [t for t in replies if t >= start]
    for at in hups:
        time.sleep(max(0.0, start + at - time.monotonic()))
        with open(a.pidfile) as f:
            os.kill(int(f.read().strip()), signal.SIGHUP)
    for t in threads:
        t.join()

    times = sorted(t - start for t in replies)
    buckets = [0] * (int(a.seconds / a.bucket) + 1)
    for t in times:
        buckets[min(int(t / a.bucket), len(buckets) - 1)] += 1
    per_second = [round(n / a.bucket) for n in buckets]
    print("replies/s per %.2f s: %s" % (a.bucket, " ".join(str(n) for n in per_second)))
    print("replies %d, failures %d%s" % (len(times), len(failures),
                                         (": " + ", ".join("%.2f %s" % f for f in failures[:5])) if failures else ""))
    print("requests without a reply within %.0f s: %d" % (a.timeout, len(unanswered)))
    # One client's wait, which the gap hides while the other clients are served (a client on a
    # connection whose lists are still compiling).
    measured = [(w, t - start) for w, t in waits if t >= start]
    if measured:
        w, at = max(measured)
        print("longest request %.0f ms (at %.1f s), requests over 1 s: %d"
              % (1000 * w, at, sum(1 for x, _ in measured if x > 1)))
    longest = 0.0
    for i, at in enumerate(hups):
        # The new instance takes over only once its connections are open, which on a loaded
        # database is seconds after the signal: the gap is looked for up to the next restart (or
        # the run's last whole bucket); the rates stay those of the 5 s around the signal.
        until = min(at + 5, a.seconds - a.bucket)
        upto = min(hups[i + 1] if i + 1 < len(hups) else a.seconds, a.seconds - a.bucket)
        near = [at - 0.5] + [t for t in times if at - 0.5 <= t <= upto] + [upto]
        gap = max((b - a_ for a_, b in zip(near, near[1:])), default=0.0)
        longest = max(longest, gap)
        empty = sum(1 for n in per_second[int(at / a.bucket):int(upto / a.bucket)] if n == 0)
        before = sum(1 for t in times if at - 5 <= t < at) / (at - max(0.0, at - 5))
        after = sum(1 for t in times if at <= t < until) / (until - at)
        low = min(per_second[int(at / a.bucket):int(until / a.bucket)] or [0])
        print("SIGHUP at %.0f s: longest gap %.0f ms (%.2f s buckets without a reply: %d, up to %.1f s), "
              "replies/s 5 s before %.0f, %.1f s after %.0f, lowest %.2f s bucket after %d/s"
              % (at, 1000 * gap, a.bucket, empty, upto, before, until - at, after, a.bucket, low))
    if hups:
        print("longest gap over %d restarts: %.0f ms" % (len(hups), 1000 * longest))


if __name__ == "__main__":
    main()
