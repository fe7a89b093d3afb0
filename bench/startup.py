"""Start-up benchmark: our client against the programs a player could use instead, side by side.

In one sandbox (the end-to-end harness: private network with the game host served by the test
server over HTTPS, Xvfb 1920x1080), every program opens the game URL; after one warm-up round,
the rounds alternate the programs (the order rotates each round). For each start it measures:

- time to GET: from just before exec to the test server's receipt of the GET for the game URL;
- time to first paint: from just before exec to the server's receipt of the report the game page
  sends from its first animation frame after DOMContentLoaded (the frame that paints it first);
- memory: PSS summed over the program and every process below it (web, network, GPU, zygote
  processes), read from /proc/<pid>/smaps_rollup once the page reports its load event (+1 s);
  the share of each process (MiB) is printed on standard error with the run.

It also gives the stripped size of our executable (a stripped copy) and of its web-process
extension. Prints medians, min-max and, for every program, its time over the time of the fastest
peer (MiniBrowser, surf, Chromium; by median) in the same round, the median over the rounds, for
the GET and for the paint.

    /usr/bin/python3 bench/startup.py --client build/dev/app/tolva-ostrelia [--runs 7]
        [--variant LABEL PATH [NAME=VALUE ...]] [--only NAME]

A variant is another build of the client (e.g. main's, to compare a change against it in the
same run), optionally with variables added to its environment (e.g. the web engine's own
WEBKIT_DISABLE_COMPOSITING_MODE=1); it is measured like ours, and is no peer.
"""

import glob
import os
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import stage  # noqa: E402
from harness import hosts, pages, proc, server  # noqa: E402

SETTLE_AFTER_LOAD = 1.0
FIRST_PAINT_JS = """
document.addEventListener('DOMContentLoaded', function () {
  requestAnimationFrame(function () { report({name: 'painted'}); });
});
"""
GAME_PAGE = pages.page(body="<h1>Tolva Marvolen : Ostrelia</h1><p>Chargement de la partie</p>",
                       head_script=FIRST_PAINT_JS, onload_script="report({name: 'loaded'});")
PEERS = stage.PEERS


def is_painted(record):
    return record["bare_path"] == "/report" and "name=painted" in record["path"]


def measure_once(name, cmd, env, web, folder, timeout=60):
    """(seconds to the GET, seconds to the first paint, PSS in KiB) of one start."""
    web.reset({(hosts.GAME_HOST, "/launcher.php"): server.Response(body=GAME_PAGE)})
    program = proc.Program(cmd, env, folder, name.split()[0]).start()
    try:
        request = web.wait_for_request(timeout, host=hosts.GAME_HOST, method="GET",
                                       path="/launcher.php?client=native")
        if request is None:
            raise RuntimeError(f"{name} never asked for the game URL:\n{program.stderr()[-2000:]}")
        painted = web.wait_for_request(timeout, match=is_painted, host=hosts.GAME_HOST)
        if painted is None:
            raise RuntimeError(f"{name} never painted the game page:\n{program.stderr()[-2000:]}")
        if web.wait_for_report(timeout, name="loaded") is None:
            raise RuntimeError(f"{name} never loaded the game page:\n{program.stderr()[-2000:]}")
        time.sleep(SETTLE_AFTER_LOAD)
        tree = [program.pid] + proc.descendants(program.pid)
        parts = ", ".join(f"{''.join(proc.command_names([pid]))} {proc.pss_kib([pid]) / 1024:.0f}"
                          for pid in tree)
        print(f"  {name}: {parts}", file=sys.stderr)
        return (request["t"] - program.started, painted["t"] - program.started,
                proc.pss_kib(tree))
    finally:
        program.stop()


def stripped_size(path, folder):
    copy = os.path.join(folder, os.path.basename(path) + ".stripped")
    shutil.copyfile(path, copy)
    subprocess.run(["strip", "--strip-all", copy], check=True)
    return os.path.getsize(copy)


def summary(values):
    return statistics.median(values), min(values), max(values)


def median(values):
    return statistics.median(values)


def fastest_peer(results, metric):
    peers = [name for name in results if name in PEERS]
    return min(peers, key=lambda name: median(results[name][metric])) if peers else None


def paired_ratio(values, peer_values):
    """The median over the rounds of value / peer's value in the same round: on a shared
    machine the load moves between rounds far more than within one."""
    return statistics.median(v / p for v, p in zip(values, peer_values))


def print_table(results, client, folder, runs, load):
    fastest = {metric: fastest_peer(results, metric) for metric in ("get", "paint")}
    print(f"\nStart-up, {runs} alternating runs after a warm-up, Xvfb 1920x1080, "
          f"{os.cpu_count()} cores, load average {load[0]:.1f} at the start, "
          f"{os.getloadavg()[0]:.1f} at the end")
    print("×peer: the median over the rounds of the program's time over the fastest peer's "
          "time in the same round")
    print(f"{'program':<24} {'to GET ms: median (min-max)':<28} {'×peer':>6}  "
          f"{'to first paint ms':<22} {'×peer':>6}  {'PSS MiB: median (min-max)':<26}")
    for name, values in results.items():
        cells = []
        for metric in ("get", "paint"):
            t = [1000 * v for v in summary(values[metric])]
            peer = fastest[metric]
            ratio = f"{paired_ratio(values[metric], results[peer][metric]):.2f}" if peer else ""
            cells.append((f"{t[0]:7.0f} ({t[1]:.0f}-{t[2]:.0f})", ratio))
        m = [v / 1024 for v in summary(values["pss"])]
        print(f"{name:<24} {cells[0][0]:<28} {cells[0][1]:>6}  {cells[1][0]:<22} {cells[1][1]:>6}  "
              f"{m[0]:6.0f} ({m[1]:.0f}-{m[2]:.0f})")
    if fastest["get"]:
        print(f"fastest peer: {fastest['get']} to the GET, {fastest['paint']} to the first paint")
    if not os.path.exists(client):
        return
    size = stripped_size(client, folder)
    print(f"\ntolva-ostrelia stripped: {size} bytes ({size / 1000:.0f} KB)")
    for extension in sorted(glob.glob(os.path.join(os.path.dirname(client), "*.so"))):
        size = stripped_size(extension, folder)
        print(f"{os.path.basename(extension)} stripped: {size} bytes ({size / 1000:.0f} KB)")


def main():
    args = stage.parse(stage.parser(__doc__, "/var/tmp/tolva-bench-startup", runs=7,
                                    variants=True))
    with stage.Stage(args.work) as on:
        def programs(home):
            return stage.programs_measured(args.client, args.variant, home)
        names = [name for name, _, _ in programs("") if stage.is_chosen(name, args.only)]
        setups = on.setups(programs, names)
        results = {name: {"get": [], "paint": [], "pss": []} for name in names}
        load = os.getloadavg()
        for round_number, order in stage.rounds(names, args.runs + 1):
            for name in order:
                cmd, env, folder = setups[name]
                to_get, to_paint, pss = measure_once(name, cmd, env, on.web, folder)
                if round_number > 0:  # round 0 warms caches and creates the profiles
                    for metric, value in (("get", to_get), ("paint", to_paint), ("pss", pss)):
                        results[name][metric].append(value)
                print(f"round {round_number}{' (warm-up)' if round_number == 0 else ''}: "
                      f"{name}: GET {1000 * to_get:.0f} ms, paint {1000 * to_paint:.0f} ms, "
                      f"{pss / 1024:.0f} MiB", file=sys.stderr)
        print_table(results, args.client, args.work, args.runs, load)


if __name__ == "__main__":
    main()
