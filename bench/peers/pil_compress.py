"""The Pillow peer of bench_image_compress: open, draft + thumbnail to 256,
JPEG quality 80, base64, timed inside the process after one warm-up.

    /usr/bin/python3 pil_compress.py FILE [RUNS]
"""
import base64
import io
import json
import sys
import time

from PIL import Image


def compress(path):
    with Image.open(path) as image:
        image.draft("RGB", (256, 256))
        image = image.convert("RGB")
        image.thumbnail((256, 256))
        out = io.BytesIO()
        image.save(out, "JPEG", quality=80)
        return image.size, base64.b64encode(out.getvalue())


def main():
    path = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    compress(path)
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        size, payload = compress(path)
        times.append((time.perf_counter() - start) * 1000)
    times.sort()
    print(json.dumps({"ms": round(times[len(times) // 2], 2), "width": size[0], "height": size[1],
                      "bytes": len(payload) * 3 // 4}))


main()
