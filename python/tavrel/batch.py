"""Many images at once: the program's lobe analysis over a series of image
files, on the threads of this process or on a Dask distributed cluster, with
the rows and the table of TavrelBatch.

    import tavrel.batch
    rows = tavrel.batch.analyse(paths, 0.5)                   # this machine's cores
    rows = tavrel.batch.analyse(paths, 0.5, client=client)    # a Dask cluster

Each image is read and analysed as the program does one (ReadLobeImage, then
AnalyseLobe); a row is a dict with the columns of TavrelBatch's table:
"Path" (the path as given, a str), "Status" ("ok", or why the image could not
be analysed: "missing", "not-a-file", "undecodable", "empty-image",
"too-large", "out-of-memory"), "Pole" (1, an int) and the five
measures "Distance", "RadialDeviation", "TangentialDeviation", "XPosition",
"YPosition" (floats, the values of the program's row); the measures and
"Pole" are None when the status is not "ok".

The images are handed out in chunks of a few images each; a worker thread
holds one image at a time, so memory is bounded by the threads, not by the
length of the series. The analysis releases the GIL, so the threads of one
process (or of one Dask worker) run in parallel. On a cluster the workers
must import this module and see the images under the same paths.
"""
import csv as _csv
import io
import math
import os
import warnings
from concurrent.futures import ThreadPoolExecutor

import tavrel

COLUMNS = ("Path", "Status", "Pole", "Distance", "RadialDeviation", "TangentialDeviation", "XPosition",
           "YPosition")
MEASURES = COLUMNS[3:]

_STATUS = {
    tavrel.LobeInput.kRead: "ok",
    tavrel.LobeInput.kNoPath: "missing",
    tavrel.LobeInput.kMissing: "missing",
    tavrel.LobeInput.kNotAFile: "not-a-file",
    tavrel.LobeInput.kUndecodable: "undecodable",
    tavrel.LobeInput.kEmptyImage: "empty-image",
    tavrel.LobeInput.kTooLarge: "too-large",
    tavrel.LobeInput.kOutOfMemory: "out-of-memory",
}

# Images per task at the most: enough to keep the scheduler's share small on
# long series, few enough to spread short ones over every thread.
_MAX_CHUNK = 64


def analyse_image(path, fs1):
    """One image as TavrelBatch analyses it: (status, the five measures as a
    tuple or None, whether the picture is in a layout read as zeros)."""
    try:
        read, image, zeros = tavrel.ReadLobeImage(path)
        if read != tavrel.LobeInput.kRead:
            return _STATUS[read], None, False
        m = tavrel.AnalyseLobe(image, fs1).measures
        return "ok", (m.Distance, m.RadialDeviation, m.TangentialDeviation, m.XPosition, m.YPosition), zeros
    except MemoryError:
        return "out-of-memory", None, False


def _analyse_chunk(paths, fs1):
    return [analyse_image(p, fs1) for p in paths]


def _chunks(paths, threads):
    size = max(1, min(_MAX_CHUNK, math.ceil(len(paths) / (4 * max(1, threads)))))
    return [paths[i:i + size] for i in range(0, len(paths), size)]


def _local_threads():
    return len(os.sched_getaffinity(0))


def analyse(paths, fs1, client=None, *, table=None, csv=False, conventions=None):
    """Analyses every image of `paths` and returns their rows, in order.

    paths: image file paths (str or os.PathLike), each analysed as it is
    (list a folder's pictures yourself, e.g. sorted(glob.glob("scans/*.bmp"))).
    fs1: the threshold fraction (a number).
    client: a distributed.Client; None runs on the threads of this process,
    one per core it may use.
    table: when given, the table is also written there as TavrelBatch writes
    it with --table, and replaced only once complete: the text form under
    `conventions` (default: NumberConventions.Current(), the process's
    LC_NUMERIC, which Python leaves at "C" until locale.setlocale(locale.LC_ALL,
    "")), or with csv=True the CSV form.
    Returns: a list of dicts, one per path (see the module's documentation).
    Raises TypeError when `paths` is a single path rather than a sequence.
    A picture in a layout that is read as zeros (a 1-, 4- or 16-bit BMP) gives
    a warning, as the program's.
    """
    if isinstance(paths, (str, bytes, os.PathLike)):
        raise TypeError("paths is one path; give a list of paths, such as [path]")
    paths = [os.fsdecode(os.fspath(p)) for p in paths]
    fs1 = float(fs1)
    if client is None:
        chunks = _chunks(paths, _local_threads())
        with ThreadPoolExecutor(max_workers=_local_threads()) as pool:
            results = [r for chunk in pool.map(_analyse_chunk, chunks, [fs1] * len(chunks)) for r in chunk]
    else:
        threads = sum(client.nthreads().values())
        chunks = _chunks(paths, threads)
        futures = client.map(_analyse_chunk, chunks, fs1=fs1, pure=False)
        results = [r for chunk in client.gather(futures) for r in chunk]

    rows = []
    for path, (status, measures, zeros) in zip(paths, results):
        if zeros:
            warnings.warn(f"input image {path!r} is in a pixel layout that is read as zeros (such as a 1-, 4- "
                          "or 16-bit BMP): its row is that of an image without a pixel above 0", stacklevel=2)
        row = {"Path": path, "Status": status, "Pole": 1 if measures else None}
        row.update(zip(MEASURES, measures or (None,) * len(MEASURES)))
        rows.append(row)
    if table is not None:
        write_table(rows, table, csv=csv, conventions=conventions)
    return rows


def _one_line(text):
    """The text form's path: control characters written as "?"."""
    return "".join("?" if ord(c) < 0x20 or ord(c) == 0x7F else c for c in text)


def _measures(row):
    m = tavrel.LobeMeasures()
    for name in MEASURES:
        setattr(m, name, row[name])
    return m


def table_text(rows, csv=False, conventions=None):
    """TavrelBatch's table of `rows` (dicts as analyse returns them), CR LF
    after every line: the text form under `conventions` (default: the
    current ones), or the CSV form."""
    if csv:
        out = io.StringIO()
        writer = _csv.writer(out, lineterminator="\r\n")
        writer.writerow(COLUMNS)
        english = tavrel.NumberConventions.English()
        for row in rows:
            fields = tavrel.ExportFields(_measures(row), english) if row["Pole"] is not None else [""] * 6
            writer.writerow([row["Path"], row["Status"]] + list(fields))
        return out.getvalue()
    if conventions is None:
        conventions = tavrel.NumberConventions.Current()
    header = tavrel.ExportLines("", tavrel.LobeMeasures(), conventions)[1]
    lines = ["Path\tStatus\t" + header]
    for row in rows:
        line = _one_line(row["Path"]) + "\t" + row["Status"]
        if row["Pole"] is not None:
            line += "\t" + tavrel.ExportLines("", _measures(row), conventions)[2]
        lines.append(line)
    return "".join(line + "\r\n" for line in lines)


def write_table(rows, table, csv=False, conventions=None):
    """Writes the table of `rows` at `table` (UTF-8, CR LF after every line)
    through a temporary file beside it, renamed over it once complete, so
    that an existing table is replaced only by a whole one."""
    table = os.fspath(table)
    data = table_text(rows, csv=csv, conventions=conventions).encode("utf-8", errors="surrogateescape")
    folder = os.path.dirname(os.path.abspath(table))
    for attempt in range(100):
        temporary = os.path.join(folder, f".{os.path.basename(table)}.tmp{os.getpid()}.{attempt}")
        try:
            fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o666)
            break
        except FileExistsError:
            continue
    else:
        raise FileExistsError(f"cannot create a temporary file beside {table}")
    try:
        if os.path.exists(table):
            os.chmod(fd, os.stat(table).st_mode & 0o7777)
        with os.fdopen(fd, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.replace(temporary, table)
    except BaseException:
        try:
            os.unlink(temporary)
        except FileNotFoundError:
            pass
        raise
