#!/usr/bin/python3
"""A proxy on loopback that passes requests to a web server and spoils some
of them, for the tests of land read from a server.

  flaky_proxy.py PORT_FILE UPSTREAM_PORT FAULT_FILE

Listens on a free loopback port and writes it to PORT_FILE. Each request is
sent upstream on a connection of its own. FAULT_FILE holds "KIND [EVERY]"
and is read at every request: the EVERYth ranged GET (default: every one)
gets the fault; other requests pass. Each spoiled request adds a line to
FAULT_FILE.spoiled.
  pass          nothing spoiled
  delay S       answered after S seconds
  reset         the connection is reset before any answer
  cut           the answer stops half-way through its body
  stall         the connection stays open and silent (up to 10 minutes)
  status N      answered with HTTP status N and no body
Exits when its parent dies or after an hour.
"""
import os
import socket
import sys
import threading
import time

counter_lock = threading.Lock()
ranged_gets = 0


def fault_for(head, fault_file):
    global ranged_gets
    if not head.startswith(b"GET ") or b"\r\nrange:" not in head.lower():
        return ["pass"]
    try:
        words = open(fault_file).read().split()
    except OSError:
        words = []
    if not words or words[0] == "pass":
        return ["pass"]
    every = 1
    if words[0] in ("reset", "cut", "stall") and len(words) > 1:
        every = int(words[1])
    if words[0] in ("delay", "status") and len(words) > 2:
        every = int(words[2])
    with counter_lock:
        ranged_gets += 1
        chosen = ranged_gets % every == 0
    if not chosen:
        return ["pass"]
    with counter_lock, open(fault_file + ".spoiled", "a") as log:
        log.write(" ".join(words) + "\n")
    return words


def read_head(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return None
        data += chunk
    return data


def closing(head):
    lines = [l for l in head.split(b"\r\n\r\n")[0].split(b"\r\n") if not l.lower().startswith(b"connection:")]
    return b"\r\n".join(lines) + b"\r\nConnection: close\r\n\r\n"


def relay(conn, head, upstream_port, cut):
    with socket.create_connection(("127.0.0.1", upstream_port), timeout=30) as up:
        up.sendall(closing(head))
        answer = b""
        while True:
            chunk = up.recv(65536)
            if not chunk:
                break
            answer += chunk
    if cut:
        header_end = answer.find(b"\r\n\r\n") + 4
        body = len(answer) - header_end
        answer = answer[: header_end + body // 2]
    conn.sendall(answer)


def serve(conn, upstream_port, fault_file):
    try:
        head = read_head(conn)
        if head is None:
            return
        fault = fault_for(head, fault_file)
        kind = fault[0]
        if kind == "reset":
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
            return
        if kind == "stall":
            conn.settimeout(600)
            conn.recv(1)  # until the client gives up
            return
        if kind == "status":
            conn.sendall(b"HTTP/1.1 %s Spoiled\r\nContent-Length: 0\r\nConnection: close\r\n\r\n" % fault[1].encode())
            return
        if kind == "delay":
            time.sleep(float(fault[1]))
        relay(conn, head, upstream_port, kind == "cut")
    except OSError:
        pass
    finally:
        conn.close()


def watch_parent(parent):
    deadline = time.time() + 3600
    while os.getppid() == parent and time.time() < deadline:
        time.sleep(0.2)
    os._exit(0)


def main():
    port_file, upstream_port, fault_file = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    threading.Thread(target=watch_parent, args=(os.getppid(),), daemon=True).start()
    with open(port_file + ".part", "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.rename(port_file + ".part", port_file)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, upstream_port, fault_file), daemon=True).start()


main()
