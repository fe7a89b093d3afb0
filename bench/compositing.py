"""Compositing benchmark: what the web engine's accelerated compositing costs and brings for pages
like the game's, on this machine's GL (under Xvfb: Mesa's software renderer).

In the start-up benchmark's sandbox, each program opens two pages in turn, each kept 4 s after
its load event; the page counts its animation frames and reports frames per second and the
longest gap between two frames:

- "composited": an element moved by a CSS transform animation (a layer of its own);
- "painted": an element moved by script, a few hundred boxes repainted on every frame.

Each page also says whether WebGL is available. The programs run in alternating rounds: the
client as it chooses for this GL, and the engine's own shell, MiniBrowser, in its three modes:

- accelerated: the engine's default;
- CPU painting: compositing on, the page painted on the CPU (WEBKIT_SKIA_ENABLE_CPU_RENDERING=1);
- no compositing: the engine's software path (WEBKIT_DISABLE_COMPOSITING_MODE=1).

    /usr/bin/python3 bench/compositing.py --client build/dev/app/tolva-ostrelia [--runs 3]
"""

import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import case, desktop, display, hosts, pages, proc, sandbox, server  # noqa: E402

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
ENGINE_MODES = (
    ("accelerated", {}),
    ("CPU painting", {"WEBKIT_SKIA_ENABLE_CPU_RENDERING": "1"}),
    ("no compositing", {"WEBKIT_DISABLE_COMPOSITING_MODE": "1"}),
)
SECONDS = 4

COUNT_FRAMES_JS = """
function countFrames(name, step) {
  var gl = !!document.createElement('canvas').getContext('webgl');
  var frames = 0, start = null, last = null, longest = 0;
  function frame(now) {
    if (start === null) { start = last = now; }
    longest = Math.max(longest, now - last);
    last = now;
    frames += 1;
    step(now);
    if (now - start < %d) { requestAnimationFrame(frame); return; }
    report({name: name, fps: (1000 * (frames - 1) / (now - start)).toFixed(1),
            longest: longest.toFixed(0), webgl: gl});
  }
  requestAnimationFrame(frame);
}
""" % (SECONDS * 1000)

COMPOSITED = pages.page(
    body=('<style>@keyframes move{from{transform:translateX(0)}to{transform:translateX(800px)}}'
          '#box{width:300px;height:300px;background:#246;animation:move 2s linear infinite}'
          '</style><div id="box"></div>'),
    head_script=COUNT_FRAMES_JS,
    onload_script="countFrames('composited', function () {});")

PAINTED = pages.page(
    body='<div id="grid" style="position:relative"></div>',
    head_script=COUNT_FRAMES_JS + """
function buildGrid() {
  var grid = document.getElementById('grid');
  for (var i = 0; i < 400; i++) {
    var cell = document.createElement('div');
    cell.style.cssText = 'position:absolute;width:40px;height:40px;border-radius:8px;' +
        'left:' + (i % 40) * 44 + 'px;top:' + Math.floor(i / 40) * 44 + 'px';
    grid.appendChild(cell);
  }
  return grid.children;
}""",
    onload_script="""var cells = buildGrid();
countFrames('painted', function (now) {
  for (var i = 0; i < cells.length; i++) {
    cells[i].style.background = 'hsl(' + ((now / 5 + i * 7) % 360) + ',60%,50%)';
  }
});""")


def run_page(cmd, env, web, folder, name, body, timeout=60):
    """The page's report, with the PSS of the program's process tree once it reported."""
    web.reset({(hosts.GAME_HOST, "/launcher.php"): server.Response(body=body)})
    program = proc.Program(cmd, env, folder, "program").start()
    try:
        report = web.wait_for_report(timeout, name=name)
        if report is None:
            raise RuntimeError(f"no {name} report:\n{program.stderr()[-2000:]}")
        return dict(report, pss=proc.tree_pss_kib(program.pid))
    finally:
        program.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--client", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--work", default="/var/tmp/tolva-bench-compositing")
    args = parser.parse_args()
    sandbox.enter()
    client = os.path.abspath(args.client)
    work = os.path.abspath(args.work)
    case._fresh_folder(work)
    box = sandbox.Sandbox(os.path.join(work, "sandbox")).setup()
    web = server.start(box.ca, work)
    shown = display.Display(os.path.join(work, "display")).start()
    case.options.sandbox = box
    programs = [("tolva-ostrelia", [client], {})]
    programs += [(f"MiniBrowser {mode}", [MINIBROWSER, hosts.GAME_URL], extra)
                 for mode, extra in ENGINE_MODES]
    setups = {}
    for name, cmd, extra in programs:
        safe = name.replace(" ", "-")
        profile = desktop.Profile(os.path.join(work, "accounts", safe)).create()
        setups[name] = (cmd, dict(case.base_env(profile, shown), **extra),
                        os.path.join(work, "runs", safe))
    names = [name for name, _, _ in programs]
    results = {name: [] for name in names}
    load = os.getloadavg()
    try:
        for round_number in range(args.runs):
            shift = round_number % len(names)
            for name in names[shift:] + names[:shift]:
                cmd, env, folder = setups[name]
                seen = {page: run_page(cmd, env, web, folder, page, body)
                        for page, body in (("composited", COMPOSITED), ("painted", PAINTED))}
                results[name].append(seen)
                print(f"round {round_number}: {name}: " + ", ".join(
                    f"{page} {seen[page]['fps']} fps (longest {seen[page]['longest']} ms)"
                    for page in ("composited", "painted")), file=sys.stderr)
    finally:
        shown.close()
        web.close()
        box.close()
    print(f"\nCompositing, {args.runs} alternating rounds, {SECONDS} s per page, Xvfb 1920x1080, "
          f"load average {load[0]:.1f} at the start, {os.getloadavg()[0]:.1f} at the end")
    print(f"{'program':<28} {'composited fps: median (min-max)':<34} {'painted fps':<22} "
          f"{'longest gap ms':<16} {'PSS MiB':<8} {'WebGL':<6}")
    for name, runs in results.items():
        cells = []
        for page in ("composited", "painted"):
            fps = [float(r[page]["fps"]) for r in runs]
            cells.append(f"{statistics.median(fps):5.1f} ({min(fps):.1f}-{max(fps):.1f})")
        longest = max(int(r[page]["longest"]) for r in runs for page in ("composited", "painted"))
        pss = statistics.median(r["composited"]["pss"] for r in runs) / 1024
        webgl = runs[0]["composited"]["webgl"]
        print(f"{name:<28} {cells[0]:<34} {cells[1]:<22} {longest:<16} {pss:<8.0f} {webgl:<6}")


if __name__ == "__main__":
    main()
