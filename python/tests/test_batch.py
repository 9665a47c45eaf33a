"""tavrel.batch: the rows and tables of a series against those of TavrelBatch
on the same files, on a two-worker Dask LocalCluster and on local threads."""
import csv
import os
import shutil
import subprocess

import numpy as np
import pytest
from PIL import Image

import tavrel
import tavrel.batch

BATCH = os.environ.get("TAVREL_BATCH_EXECUTABLE")
DATA = os.path.join(os.environ.get("TAVREL_SOURCE_DIR", ""), "tests", "data")


def lobe_image(rng, W, H):
    """A polar image with one Gaussian lobe, possibly across the left/right edge."""
    y, x = np.mgrid[0:H, 0:W].astype(float)
    cx, cy = rng.uniform(0, W), rng.uniform(0.3 * H, 0.7 * H)
    gap = np.minimum(np.abs(x - cx), W - np.abs(x - cx))
    image = 30 + 180 * np.exp(-(gap / (0.08 * W)) ** 2 - ((y - cy) / (0.12 * H)) ** 2)
    return np.clip(image + rng.uniform(-8, 8, size=image.shape), 0, 255).astype(np.uint8)


@pytest.fixture
def series(tmp_path):
    """Pictures written by PIL in several formats, with a missing path, a file
    that is no picture and an empty file among them."""
    rng = np.random.default_rng(20261222)
    paths = []
    for i in range(10):
        image = lobe_image(rng, 60 + 13 * i, 40 + 3 * i)
        name = tmp_path / f"lobe_{i}.{('bmp', 'png', 'tif')[i % 3]}"
        if i % 4 == 1:  # colour: read as the mean of the components
            image = np.stack([image, image // 2, 255 - image], axis=-1)
        Image.fromarray(image).save(name)
        paths.append(str(name))
        if i == 3:
            paths.append(str(tmp_path / "missing.bmp"))
            (tmp_path / "junk, not a picture.bmp").write_text("junk")
            paths.append(str(tmp_path / "junk, not a picture.bmp"))
            (tmp_path / "empty.png").write_bytes(b"")
            paths.append(str(tmp_path / "empty.png"))
    return paths


def tavrel_batch(tmp_path, paths, table, *options, locale="C"):
    """TavrelBatch's table over `paths`, as bytes."""
    if not BATCH:
        pytest.skip("TAVREL_BATCH_EXECUTABLE is not set (run through ctest)")
    out = tmp_path / table
    env = dict(os.environ, LC_ALL=locale)
    r = subprocess.run([BATCH, "--fs1", "0.5", "--table", str(out), *options, *paths], env=env,
                       capture_output=True, text=True)
    assert r.returncode in (0, 1), r.stderr
    return out.read_bytes()


def typed(row):
    """A CSV row of TavrelBatch with the types of tavrel.batch's rows."""
    out = {"Path": row["Path"], "Status": row["Status"], "Pole": int(row["Pole"]) if row["Pole"] else None}
    for name in tavrel.batch.MEASURES:
        out[name] = float(row[name]) if row[name] else None
    return out


def test_rows_on_a_two_worker_local_cluster_equal_those_of_tavrelbatch(series, tmp_path):
    distributed = pytest.importorskip("distributed")
    expected_csv = tavrel_batch(tmp_path, series, "expected.csv", "--csv")
    with open(tmp_path / "expected.csv", newline="", encoding="utf-8") as f:
        expected = [typed(row) for row in csv.DictReader(f)]
    with distributed.LocalCluster(n_workers=2, threads_per_worker=2, processes=True,
                                  dashboard_address=":0") as cluster, distributed.Client(cluster) as client:
        rows = tavrel.batch.analyse(series, 0.5, client=client, table=tmp_path / "dask.csv", csv=True)
    assert rows == expected
    assert [r["Status"] for r in rows[4:7]] == ["missing", "undecodable", "undecodable"]
    assert (tmp_path / "dask.csv").read_bytes() == expected_csv


@pytest.mark.parametrize("locale, conventions", [("en_US.UTF-8", "English"), ("fr_FR.UTF-8", "French")])
def test_local_threads_write_the_text_table_of_tavrelbatch(series, tmp_path, locale, conventions):
    expected = tavrel_batch(tmp_path, series, "expected.txt", locale=locale)
    table = tmp_path / "threads.txt"
    table.write_text("an older table")
    rows = tavrel.batch.analyse(series, 0.5, table=table,
                                conventions=getattr(tavrel.NumberConventions, conventions)())
    assert table.read_bytes() == expected
    assert len(rows) == len(series) and rows[0]["Pole"] == 1
    assert not [f for f in os.listdir(tmp_path) if ".tmp" in f]


def test_pictures_read_as_zeros_warn_and_an_empty_series_has_the_header(tmp_path):
    one_bit = str(tmp_path / "bw1.bmp")
    shutil.copy(os.path.join(DATA, "bmp", "bw1.bmp"), one_bit)
    with pytest.warns(UserWarning, match="read as zeros"):
        rows = tavrel.batch.analyse([one_bit], 0.5)
    assert rows == [{"Path": one_bit, "Status": "ok", "Pole": 1, "Distance": -1.0, "RadialDeviation": -2.0,
                     "TangentialDeviation": -2.0, "XPosition": -2.0, "YPosition": -2.0}]
    with pytest.raises(TypeError, match="one path"):
        tavrel.batch.analyse(one_bit, 0.5)
    assert tavrel.batch.analyse([], 0.5, table=tmp_path / "empty.csv", csv=True) == []
    assert (tmp_path / "empty.csv").read_bytes() == \
        b"Path,Status,Pole,Distance,RadialDeviation,TangentialDeviation,XPosition,YPosition\r\n"
