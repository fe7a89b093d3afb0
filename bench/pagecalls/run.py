"""Page-call round trips, in the end-to-end sandbox: 10,000 sequential refused calls of the game
page through the client's whole path (bench_pagecall_client, the client's own context, services
and window, with the calls timed natively where they reach the UI process), next to the same
number through WebKit's bare user-message mechanism (bench_pagecall_bare). Each page also times
as many bare page-side round trips (a message through a MessageChannel and its answer back, no
native code), so each path's round trip is given as a ratio to that, measured in the same run.
Prints a table with the median and 99th percentile of each, the ratios, and the client's memory
(PSS of the UI process and its web processes) at the start of the timed run, its peak (sampled
every half second) and at the end.

    python3 bench/pagecalls/run.py --client PATH --bare PATH --bare-extensions DIR [--calls N]
"""

import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import stage  # noqa: E402
from harness import hosts, proc, server  # noqa: E402

PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>banc</title><script>
function report(fields) {
  fetch('/report?' + new URLSearchParams(fields).toString(), {cache: 'no-store'});
}
function sleep(ms) { return new Promise(function (done) { setTimeout(done, ms); }); }
window.addEventListener('load', async function () {
  var WARMUP = %(warmup)d, CALLS = %(calls)d;
  var ours = !!window.__OSTRELIA__;
  var call = ours
    ? function () { return window.__OSTRELIA__.invoke('plugin:process|restart', {})
                      .then(null, function () {}); }
    : function () { return window.__BARE_IPC__('{"cmd":"plugin:process|restart","args":{}}')
                      .then(JSON.parse); };
  var channel = new MessageChannel();
  channel.port2.onmessage = function (event) { channel.port2.postMessage(event.data); };
  var answered = null;
  channel.port1.onmessage = function (event) { answered(event.data); };
  var echo = function () {
    return new Promise(function (done) { answered = done; channel.port1.postMessage('x'); });
  };
  for (var i = 0; i < WARMUP; i++) { await call(); await echo(); }
  var echoStart = performance.now();
  for (var i = 0; i < CALLS; i++) await echo();
  var echoTotal = performance.now() - echoStart;
  report({name: 'warm'});
  await sleep(2000);
  var start = performance.now();
  for (var i = 0; i < CALLS; i++) await call();
  report({name: 'done', total: String(performance.now() - start), echo: String(echoTotal)});
  await sleep(2000);
  if (ours) window.__OSTRELIA__.process.exit(0); else window.__BARE_IPC__('quit');
});
</script></head><body>banc</body></html>"""


def measure(name, cmd, env, work, srv):
    srv.reset()
    srv.route((hosts.GAME_HOST, "/launcher.php"), server.Response(body=PAGE % OPTIONS))
    program = proc.Program(cmd, env, work, name).start()
    warm = srv.wait_for_report(120, name="warm")
    if warm is None:
        program.stop()
        raise RuntimeError(f"{name}: the page did not start\n{program.stderr()[-2000:]}")
    time.sleep(0.5)
    start_kib = proc.tree_pss_kib(program.pid)
    samples = [start_kib]
    deadline = time.monotonic() + 600
    done = None
    while done is None and time.monotonic() < deadline:
        done = srv.wait_for_report(0.5, name="done")
        samples.append(proc.tree_pss_kib(program.pid))
    if done is None:
        program.stop()
        raise RuntimeError(f"{name}: the run did not finish\n{program.stderr()[-2000:]}")
    time.sleep(0.5)
    end_kib = proc.tree_pss_kib(program.pid)
    status = program.wait(60)
    if status is None:
        program.stop()
    lines = [l for l in program.stdout().splitlines() if l.startswith("{")]
    result = json.loads(lines[-1]) if lines else {"error": "no result"}
    result.update(start_kib=start_kib, end_kib=end_kib, max_kib=max(samples),
                  page_total_ms=float(done["total"]), echo_total_ms=float(done["echo"]))
    return result


def main():
    found = stage.parser(__doc__, "/var/tmp/tolva-bench-pagecalls")
    found.add_argument("--bare", required=True)
    found.add_argument("--bare-extensions", required=True)
    found.add_argument("--calls", type=int, default=10000)
    found.add_argument("--warmup", type=int, default=500)
    args = stage.parse(found)
    OPTIONS.update(calls=args.calls, warmup=args.warmup)

    results = []
    with stage.Stage(args.work) as on:
        for name, cmd in (
                ("client", [args.client, str(args.warmup), str(args.calls)]),
                ("bare", [os.path.abspath(args.bare), hosts.GAME_URL,
                          os.path.abspath(args.bare_extensions), str(args.warmup),
                          str(args.calls)])):
            cmd, env, folder = on.setup(name, lambda _home, cmd=cmd: cmd)
            results.append(measure(name, cmd, env, folder, on.web))

    print(f"\npage-call round trips, {args.calls} sequential refused calls "
          f"(after {args.warmup} warm-up calls)")
    print(f"{'path':<8} {'median ms':>10} {'p99 ms':>8} {'mean ms':>8} "
          f"{'PSS start MiB':>14} {'PSS peak MiB':>13} {'PSS end MiB':>12}")
    for r in results:
        if "error" in r:
            print(f"{r.get('name', '?'):<8} error: {r['error']}")
            continue
        print(f"{r['name']:<8} {r['median_ms']:>10.4f} {r['p99_ms']:>8.4f} {r['mean_ms']:>8.4f} "
              f"{r['start_kib'] / 1024:>14.1f} {r['max_kib'] / 1024:>13.1f} "
              f"{r['end_kib'] / 1024:>12.1f}")
    ok = [r for r in results if "error" not in r]
    if len(ok) == 2:
        print(f"client / bare, median: {ok[0]['median_ms'] / ok[1]['median_ms']:.2f}x")
    print("\nas the page sees it: mean round trip over the same page's bare page-side round trip "
          "(MessageChannel)")
    for r in ok:
        mean_ms, echo_ms = r["page_total_ms"] / args.calls, r["echo_total_ms"] / args.calls
        print(f"{r['name']:<8} {mean_ms:.4f} ms / {echo_ms:.4f} ms = {mean_ms / echo_ms:.1f}x")
    if len(ok) == 2:
        page_ratio = ok[0]["page_total_ms"] / ok[1]["page_total_ms"]
        print(f"client / bare, mean as the page sees it: {page_ratio:.2f}x")


OPTIONS = {}

if __name__ == "__main__":
    main()
