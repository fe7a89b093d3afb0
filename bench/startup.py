"""Start-up benchmark: our client against the programs a player could use instead, side by side.

In one sandbox (the end-to-end harness: private network with the game host served by the test
server over HTTPS, Xvfb 1920x1080), every program opens the game URL; after one warm-up round,
the rounds alternate the programs (the order rotates each round). For each start it measures:

- time to GET: from just before exec to the test server's receipt of the GET for the game URL;
- memory: PSS summed over the program and every process below it (web, network, GPU, zygote
  processes), read from /proc/<pid>/smaps_rollup once the page reports its load event (+1 s);
  the share of each process (MiB) is printed on standard error with the run.

It also gives the stripped size of our executable (a stripped copy) and of its web-process
extension. Prints medians, min-max and the ratios ours / peer.

    /usr/bin/python3 bench/startup.py --client build/dev/app/tolva-ostrelia [--runs 7]
"""

import argparse
import glob
import os
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import case, desktop, display, hosts, pages, proc, sandbox, server  # noqa: E402

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
SETTLE_AFTER_LOAD = 1.0
GAME_PAGE = pages.page(body="<h1>Tolva Marvolen : Ostrelia</h1><p>Chargement de la partie</p>",
                       onload_script="report({name: 'loaded'});")


def peers(client, profile_home):
    """(name, command) of every program measured; ours first."""
    chromium = ["/usr/bin/chromium", "--app=" + hosts.GAME_URL,
                "--user-data-dir=" + os.path.join(profile_home, "chromium"),
                "--no-first-run", "--no-default-browser-check"]
    if os.geteuid() == 0:  # inside the sandbox every program runs as (mapped) root
        chromium.append("--no-sandbox")
    return [
        ("tolva-ostrelia", [client]),
        ("MiniBrowser", [MINIBROWSER, hosts.GAME_URL]),
        ("surf", ["/usr/bin/surf", hosts.GAME_URL]),
        ("chromium --app", chromium),
    ]


def measure_once(name, cmd, env, web, folder, timeout=60):
    web.reset({(hosts.GAME_HOST, "/launcher.php"): server.Response(body=GAME_PAGE)})
    program = proc.Program(cmd, env, folder, name.split()[0]).start()
    try:
        request = web.wait_for_request(timeout, host=hosts.GAME_HOST, method="GET",
                                       path="/launcher.php?client=native")
        if request is None:
            raise RuntimeError(f"{name} never asked for the game URL:\n{program.stderr()[-2000:]}")
        if web.wait_for_report(timeout, name="loaded") is None:
            raise RuntimeError(f"{name} never loaded the game page:\n{program.stderr()[-2000:]}")
        time.sleep(SETTLE_AFTER_LOAD)
        tree = [program.pid] + proc.descendants(program.pid)
        parts = ", ".join(f"{''.join(proc.command_names([pid]))} {proc.pss_kib([pid]) / 1024:.0f}"
                          for pid in tree)
        print(f"  {name}: {parts}", file=sys.stderr)
        return request["t"] - program.started, proc.pss_kib(tree)
    finally:
        program.stop()


def stripped_size(path, folder):
    copy = os.path.join(folder, os.path.basename(path) + ".stripped")
    shutil.copyfile(path, copy)
    subprocess.run(["strip", "--strip-all", copy], check=True)
    return os.path.getsize(copy)


def summary(values):
    return statistics.median(values), min(values), max(values)


def print_table(results, client, folder, runs):
    reference = "tolva-ostrelia" if "tolva-ostrelia" in results else next(iter(results))
    ours = results[reference]
    t_ours = statistics.median(ours["time"])
    m_ours = statistics.median(ours["pss"])
    print(f"\nStart-up, {runs} alternating runs after a warm-up, Xvfb 1920x1080, "
          f"{os.cpu_count()} cores")
    print(f"{'program':<16} {'time to GET ms: median (min-max)':<34} "
          f"{'PSS MiB: median (min-max)':<28} {'ours/peer time':>14} {'ours/peer PSS':>14}")
    for name, values in results.items():
        t = [1000 * v for v in summary(values["time"])]
        m = [v / 1024 for v in summary(values["pss"])]
        time_cell = f"{t[0]:7.0f} ({t[1]:.0f}-{t[2]:.0f})"
        pss_cell = f"{m[0]:6.0f} ({m[1]:.0f}-{m[2]:.0f})"
        ratio_t = t_ours / statistics.median(values["time"])
        ratio_m = m_ours / statistics.median(values["pss"])
        ratios = ("", "") if name == reference else (f"{ratio_t:.2f}", f"{ratio_m:.2f}")
        print(f"{name:<16} {time_cell:<34} {pss_cell:<28} {ratios[0]:>14} {ratios[1]:>14}")
    if not os.path.exists(client):
        return
    size = stripped_size(client, folder)
    print(f"\ntolva-ostrelia stripped: {size} bytes ({size / 1000:.0f} KB)")
    for extension in sorted(glob.glob(os.path.join(os.path.dirname(client), "*.so"))):
        size = stripped_size(extension, folder)
        print(f"{os.path.basename(extension)} stripped: {size} bytes ({size / 1000:.0f} KB)")
    peers_only = {n: v for n, v in results.items() if n != reference}
    if peers_only:
        fastest = min(peers_only, key=lambda n: statistics.median(peers_only[n]["time"]))
        leanest = min(peers_only, key=lambda n: statistics.median(peers_only[n]["pss"]))
        print(f"fastest peer: {fastest}; leanest peer: {leanest}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--client", required=True)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--work", default="/var/tmp/tolva-bench-startup")
    parser.add_argument("--only", action="append", help="measure only these programs")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")
    sandbox.enter()
    client = os.path.abspath(args.client)
    work = os.path.abspath(args.work)
    case._fresh_folder(work)
    box = sandbox.Sandbox(os.path.join(work, "sandbox")).setup()
    web = server.start(box.ca, work)
    shown = display.Display(os.path.join(work, "display")).start()
    programs = [p for p in peers(client, "") if not args.only or p[0].split()[0] in args.only]
    setups = {}
    for name, _ in programs:
        profile = desktop.Profile(os.path.join(work, "accounts", name.split()[0])).create()
        if name.startswith("chromium"):
            box.ca.trust_in_nss(profile.home)
        cmd = dict(peers(client, profile.home))[name]
        case.options.sandbox = box  # base_env takes the session bus from it
        env = case.base_env(profile, shown)
        setups[name] = (cmd, env, os.path.join(work, "runs", name.split()[0]))
    results = {name: {"time": [], "pss": []} for name, _ in programs}
    try:
        for round_number in range(args.runs + 1):
            order = [n for n, _ in programs]
            shift = round_number % len(order)
            for name in order[shift:] + order[:shift]:
                cmd, env, folder = setups[name]
                elapsed, pss = measure_once(name, cmd, env, web, folder)
                if round_number > 0:  # round 0 warms caches and creates the profiles
                    results[name]["time"].append(elapsed)
                    results[name]["pss"].append(pss)
                print(f"round {round_number}{' (warm-up)' if round_number == 0 else ''}: "
                      f"{name}: {1000 * elapsed:.0f} ms, {pss / 1024:.0f} MiB", file=sys.stderr)
        print_table(results, client, work, args.runs)
    finally:
        shown.close()
        web.close()
        box.close()


if __name__ == "__main__":
    main()
