"""Long sessions: what the client costs while the player leaves the game open, next to the programs
a player could use instead, with the start-up bench's peers and pairing.

In one sandbox (the end-to-end harness: private network, the game host served over HTTPS, Xvfb
1920x1080 with openbox), the rounds alternate the programs (the order rotates each round); each
program is started for every case and measured as a whole process tree:

- idle: a still page; CPU over the measuring window;
- animating: a one-second clock and a CSS spinner; CPU while shown, then with the window covered
  by another one, unmapped, and minimised (each also says whether the page read "hidden");
- soak (one round, after the others): a page that every second fetches a small JSON from the
  game host and rebuilds a 2,000-node table, and every 10 s goes to another game page; after a
  settling time (a fifth of the soak, at most a minute), PSS every 10 s, its growth as the slope
  of a least-squares line (MiB/min), start and end.

CPU is user + system time of every process of the tree (from /proc/<pid>/stat), as a share of
one core. ×peer is the median over the rounds of the program's figure over the leanest peer's in
the same round (growth: over the leanest peer's in the soak's one run); ×shown is a hidden case
over the same start's shown animation.

    /usr/bin/python3 bench/sessions.py --client build/ci/app/tolva-ostrelia [--runs 3]
        [--seconds 10] [--soak-minutes 15] [--only NAME] [--variant LABEL PATH [NAME=VALUE ...]]

A variant is another build of the client (e.g. main's, to compare a change against it in the
same run), as in the start-up bench; it is measured like ours, and is no peer.
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import stage  # noqa: E402
from harness import hosts, pages, proc, server  # noqa: E402

TELL_VISIBILITY_JS = """
document.addEventListener('visibilitychange', function () {
  report({name: 'seen', state: document.visibilityState});
});
"""
IDLE_PAGE = pages.page(body="<h1>Tolva Marvolen : Ostrelia</h1><p>La partie attend.</p>",
                       onload_script="report({name: 'loaded'});")
ANIMATING_PAGE = pages.page(
    body="""<style>
      #spinner { width: 40px; height: 40px; border: 6px solid #ccd; border-top-color: #335;
                 border-radius: 50%; animation: turn 1s linear infinite; }
      @keyframes turn { to { transform: rotate(360deg); } }
    </style><p id="clock"></p><div id="spinner"></div>""",
    head_script=TELL_VISIBILITY_JS,
    onload_script="""
      var clock = document.getElementById('clock');
      setInterval(function () { clock.textContent = new Date().toLocaleTimeString(); }, 1000);
      report({name: 'loaded'});
    """)
SOAK_PAGE = pages.page(
    body="<h1>Partie</h1><table id='table'></table>",
    onload_script="""
      var table = document.getElementById('table');
      function rebuild(data) {
        var body = document.createElement('tbody');
        for (var r = 0; r < 400; r++) {
          var row = document.createElement('tr');
          for (var c = 0; c < 4; c++) {
            var cell = document.createElement('td');
            cell.textContent = data.name + ' ' + r + '.' + c;
            row.appendChild(cell);
          }
          body.appendChild(row);
        }
        table.replaceChildren(body);
      }
      setInterval(function () {
        fetch('/donnees.json', {cache: 'no-store'}).then(function (r) { return r.json(); })
            .then(rebuild, function () {});
      }, 1000);
      var page = Number(new URLSearchParams(location.search).get('page') || 0);
      setTimeout(function () {
        location.href = '/launcher.php?client=native&page=' + (page + 1);
      }, 10000);
      report({name: 'loaded', page: String(page)});
    """)
SOAK_DATA = '{"name": "Ostrelia", "tour": 12, "joueurs": [1, 2, 3]}'
NO_COMPOSITING = ("MiniBrowser, no compositing", {"WEBKIT_DISABLE_COMPOSITING_MODE": "1"})
HIDDEN_CASES = ("covered", "unmapped", "minimised")


def programs(client, variants, profile_home):
    """(name, command, extra environment): ours and its variants, then the start-up bench's
    peers, with the engine's own shell without compositing (the mode the client takes on a
    software renderer)."""
    found = stage.programs_measured(client, variants, profile_home)
    mini = next(p for p in found if p[0] == "MiniBrowser")
    at = found.index(mini) + 1
    return found[:at] + [(NO_COMPOSITING[0], mini[1], NO_COMPOSITING[1])] + found[at:]


PEERS = tuple(stage.PEERS) + (NO_COMPOSITING[0],)


def cpu_ticks(pid):
    """User + system clock ticks of `pid` and every process below it."""
    total = 0
    for member in [pid] + proc.descendants(pid):
        try:
            with open(f"/proc/{member}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except (OSError, IndexError, ValueError):
            continue
    return total


def cpu_share(pid, seconds):
    """The tree's CPU over the next `seconds`, as a share of one core."""
    start_ticks, start = cpu_ticks(pid), time.monotonic()
    time.sleep(seconds)
    ticks, elapsed = cpu_ticks(pid) - start_ticks, time.monotonic() - start
    return ticks / os.sysconf("SC_CLK_TCK") / elapsed


class Run:
    """One start of one program on one page."""

    def __init__(self, name, setup, web, shown, page):
        self.name, self.web, self.shown = name, web, shown
        cmd, env, folder = setup
        web.reset({(hosts.GAME_HOST, "/launcher.php"): server.Response(body=page),
                   (hosts.GAME_HOST, "/donnees.json"):
                       server.Response(body=SOAK_DATA, content_type="application/json")})
        self.program = proc.Program(cmd, env, folder, name.split()[0]).start()

    def __enter__(self):
        if self.web.wait_for_report(60, name="loaded") is None:
            self.program.stop()
            raise RuntimeError(f"{self.name} never loaded the page:\n"
                               f"{self.program.stderr()[-2000:]}")
        windows = self.shown.wait_window(pid=self.program.pid)
        self.window = max(windows, key=lambda w: self.shown.geometry(w).width) if windows else None
        return self

    def __exit__(self, *_):
        self.program.stop()

    def told(self, state):
        return len(self.web.reports(name="seen", state=state))

    def seen(self, state, before, timeout=3):
        """Whether the page reported `state` once more than `before` times."""
        return len(self.web.wait_for_reports(before + 1, timeout, name="seen",
                                             state=state)) > before


def measure_cases(name, setup, web, shown, seconds):
    """{case: CPU share} and {hidden case: whether the page read "hidden"} of one round."""
    cpu, hidden = {}, {}
    with Run(name, setup, web, shown, IDLE_PAGE) as run:
        time.sleep(5)  # past the start's own work
        cpu["idle"] = cpu_share(run.program.pid, seconds)
    with Run(name, setup, web, shown, ANIMATING_PAGE) as run:
        time.sleep(2)
        cpu["animating"] = cpu_share(run.program.pid, seconds)
        for how in HIDDEN_CASES:
            hidden_before, visible_before = run.told("hidden"), run.told("visible")
            cover = None
            if how == "covered":
                cover = shown.cover()
            elif how == "unmapped":
                shown.unmap(run.window)
            else:
                shown.minimise(run.window)
            hidden[how] = run.seen("hidden", hidden_before)
            time.sleep(1)
            cpu[how] = cpu_share(run.program.pid, seconds)
            if cover is not None:
                cover.terminate()
                cover.wait(10)
            elif how == "unmapped":
                shown.map(run.window)
            else:
                shown.activate(run.window)
            run.seen("visible", visible_before, timeout=10)
            time.sleep(1)
    return cpu, hidden


def slope_per_minute(samples):
    """Least-squares slope of (seconds, KiB) samples, in MiB per minute."""
    times = [t for t, _ in samples]
    values = [v / 1024 for _, v in samples]
    mean_t, mean_v = statistics.fmean(times), statistics.fmean(values)
    spread = sum((t - mean_t) ** 2 for t in times)
    if spread == 0:
        return 0.0
    return 60 * sum((t - mean_t) * (v - mean_v) for t, v in zip(times, values)) / spread


def soak(name, setup, web, shown, minutes):
    """(PSS at the start KiB, at the end KiB, growth MiB/min, pages shown). The first fifth of
    the soak (at most a minute) is the program's own settling: its start, its first pages and
    caches; the line is drawn through the rest."""
    with Run(name, setup, web, shown, SOAK_PAGE) as run:
        time.sleep(min(60, minutes * 60 / 5))
        begin = time.monotonic()
        samples = [(0.0, proc.tree_pss_kib(run.program.pid))]
        while time.monotonic() - begin < minutes * 60:
            time.sleep(10)
            samples.append((time.monotonic() - begin, proc.tree_pss_kib(run.program.pid)))
        pages_shown = len(web.reports(name="loaded"))
    return samples[0][1], samples[-1][1], slope_per_minute(samples), pages_shown


def paired(values, peer_values):
    ratios = [v / p for v, p in zip(values, peer_values) if p > 0]
    return statistics.median(ratios) if ratios else None


def leanest_peer(results, key):
    peers = [name for name in results if name in PEERS and results[name][key]]
    return min(peers, key=lambda n: statistics.median(results[n][key])) if peers else None


def print_table(results, growth, runs, seconds, minutes, load):
    print(f"\nLong sessions, {runs} alternating rounds, {seconds:g} s per measure, Xvfb 1920x1080 "
          f"with openbox, {os.cpu_count()} cores, load average {load[0]:.1f} at the start, "
          f"{os.getloadavg()[0]:.1f} at the end; soak {minutes:g} min, one run each")
    print("CPU: % of one core, median over the rounds; ×peer: over the leanest peer in the same "
          "round; ×shown: over the same start's shown animation; hidden?: the page read "
          "\"hidden\" (rounds)")
    cases = ("idle", "animating") + HIDDEN_CASES
    lean = {key: leanest_peer(results, key) for key in cases}
    header = f"{'program':<34}"
    for key in cases:
        header += f" {key + ' %':>13} {'×peer':>6}"
        if key in HIDDEN_CASES:
            header += f" {'×shown':>6} {'hidden?':>7}"
    print(header)
    for name, values in results.items():
        line = f"{name:<34}"
        for key in cases:
            if not values[key]:
                line += f" {'':>13} {'':>6}" + (f" {'':>6} {'':>7}" if key in HIDDEN_CASES else "")
                continue
            share = 100 * statistics.median(values[key])
            peer = lean[key]
            ratio = paired(values[key], results[peer][key]) if peer else None
            line += (f" {share:13.2f} {ratio:6.2f}" if ratio is not None
                     else f" {share:13.2f} {'':>6}")
            if key in HIDDEN_CASES:
                shown_ratio = paired(values[key], values["animating"])
                line += f" {shown_ratio:6.3f}" if shown_ratio is not None else f" {'':>6}"
                line += f" {sum(values['hidden ' + key])}/{len(values['hidden ' + key])}".rjust(8)
        print(line)
    print("leanest peer: " + ", ".join(f"{key} {lean[key]}" for key in cases if lean[key]))
    if not growth:
        return
    print(f"\nSoak ({minutes:g} min: a fetch and a 2,000-cell table every second, another page "
          "every 10 s); PSS of the process tree")
    peers = [n for n in growth if n in PEERS]
    leanest = min(peers, key=lambda n: growth[n][2]) if peers else None
    print(f"{'program':<34} {'PSS start MiB':>14} {'PSS end MiB':>12} {'growth MiB/min':>15} "
          f"{'pages':>6}")
    for name, (start, end, slope, shown_pages) in growth.items():
        print(f"{name:<34} {start / 1024:14.0f} {end / 1024:12.0f} {slope:15.2f} {shown_pages:6d}")
    if leanest:
        print(f"leanest peer: {leanest} ({growth[leanest][2]:.2f} MiB/min)")


def main():
    found = stage.parser(__doc__, "/var/tmp/tolva-bench-sessions", runs=3, variants=True)
    found.add_argument("--seconds", type=float, default=10)
    found.add_argument("--soak-minutes", type=float, default=15,
                       help="length of each program's soak (0: no soak)")
    args = stage.parse(found)
    with stage.Stage(args.work, window_manager=True) as on:
        def measured(home):
            return programs(args.client, args.variant, home)
        names = [name for name, _, _ in measured("") if stage.is_chosen(name, args.only)]
        setups = on.setups(measured, names)
        keys = ("idle", "animating") + HIDDEN_CASES + tuple("hidden " + h for h in HIDDEN_CASES)
        results = {name: {key: [] for key in keys} for name in names}
        growth = {}
        load = os.getloadavg()
        for round_number, order in stage.rounds(names, args.runs):
            for name in order:
                cpu, hidden = measure_cases(name, setups[name], on.web, on.shown, args.seconds)
                for key, value in cpu.items():
                    results[name][key].append(value)
                for key, value in hidden.items():
                    results[name]["hidden " + key].append(int(value))
                print(f"round {round_number}: {name}: " +
                      ", ".join(f"{k} {100 * v:.2f} %" for k, v in cpu.items()) +
                      "; hidden: " + ", ".join(k for k, v in hidden.items() if v),
                      file=sys.stderr)
        if args.soak_minutes > 0:
            for name in names:
                growth[name] = soak(name, setups[name], on.web, on.shown, args.soak_minutes)
                start, end, slope, shown_pages = growth[name]
                print(f"soak: {name}: {start / 1024:.0f} -> {end / 1024:.0f} MiB, "
                      f"{slope:.2f} MiB/min, {shown_pages} pages", file=sys.stderr)
        print_table(results, growth, args.runs, args.seconds, args.soak_minutes, load)


if __name__ == "__main__":
    main()
