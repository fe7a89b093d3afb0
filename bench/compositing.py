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

import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import stage  # noqa: E402
from harness import hosts, pages, proc, server  # noqa: E402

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
    args = stage.parse(stage.parser(__doc__, "/var/tmp/tolva-bench-compositing", runs=3))

    def programs(_home):
        return [("tolva-ostrelia", [args.client], {})] + [
            (f"MiniBrowser {mode}", [stage.MINIBROWSER, hosts.GAME_URL], extra)
            for mode, extra in ENGINE_MODES]

    names = [name for name, _, _ in programs("")]
    results = {name: [] for name in names}
    with stage.Stage(args.work) as on:
        setups = on.setups(programs, names)
        load = os.getloadavg()
        for round_number, order in stage.rounds(names, args.runs):
            for name in order:
                cmd, env, folder = setups[name]
                seen = {page: run_page(cmd, env, on.web, folder, page, body)
                        for page, body in (("composited", COMPOSITED), ("painted", PAINTED))}
                results[name].append(seen)
                print(f"round {round_number}: {name}: " + ", ".join(
                    f"{page} {seen[page]['fps']} fps (longest {seen[page]['longest']} ms)"
                    for page in ("composited", "painted")), file=sys.stderr)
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
