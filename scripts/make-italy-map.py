#!/usr/bin/env python3
"""Turns Italy's province boundaries (a GeoJSON FeatureCollection of
Natural Earth admin-1 units carrying `region` and `region_cod`) into the Hub
map's outline asset: one quantised topology with a region layer (provinces
dissolved by region) and a province layer.

Run once when the boundary data changes; the program only reads the result.
The byte layout is the one core/hub/map_outlines.cpp decodes:

  "LHMO" u8 version=1
  f64 origin longitude, f64 origin latitude, f64 degrees per unit (LE)
  varint arc count, per arc: varint point count (>= 2), then per point
      zigzag dx, zigzag dy from the previous point (the first from 0, 0)
  varint layer count, per layer: string name, varint feature count,
      per feature: string name, string code, varint ring count,
      per ring: varint arc count, per arc: zigzag index (~i walks arc i backwards)
  string = varint byte length + UTF-8

Usage: make-italy-map.py SOURCE.geojson OUTPUT.bin
"""

import json
import struct
import sys

STEP = 1e-4  # degrees per unit: about 11 m, a third of a pixel at zoom 11
TOLERANCE = 1.0  # Douglas-Peucker tolerance in units


def varint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def zigzag(value):
    return varint((value << 1) if value >= 0 else ((-value << 1) - 1))


def text(value):
    data = value.encode("utf-8")
    return varint(len(data)) + data


def polygons_of(geometry):
    if geometry["type"] == "Polygon":
        return [geometry["coordinates"]]
    if geometry["type"] == "MultiPolygon":
        return geometry["coordinates"]
    raise SystemExit("unexpected geometry " + geometry["type"])


def quantised_ring(ring, origin):
    points = []
    for lng, lat in ring:
        point = (round((lng - origin[0]) / STEP), round((lat - origin[1]) / STEP))
        if not points or points[-1] != point:
            points.append(point)
    if len(points) > 1 and points[0] == points[-1]:
        points.pop()
    return points if len(points) >= 3 else None


def segment_key(a, b):
    return (a, b) if a < b else (b, a)


class Topology:
    """Shared borders become one arc used by both neighbours, so each border
    is stored and simplified once and the two sides stay identical."""

    def __init__(self):
        self.arcs = []
        self.index = {}

    def arc_ref(self, chain):
        forward = tuple(chain)
        backward = tuple(reversed(chain))
        if forward in self.index:
            return self.index[forward]
        if backward in self.index:
            return ~self.index[backward]
        self.index[forward] = len(self.arcs)
        self.arcs.append(list(chain))
        return len(self.arcs) - 1

    def ring_refs(self, ring, junctions):
        count = len(ring)
        cuts = [i for i in range(count) if ring[i] in junctions]
        if not cuts:
            # A ring with one neighbour all round: start it at its least
            # point so that both sides cut it the same way.
            start = ring.index(min(ring))
            turned = ring[start:] + ring[:start]
            return [self.arc_ref(turned + [turned[0]])]
        refs = []
        for n, start in enumerate(cuts):
            end = cuts[(n + 1) % len(cuts)]
            chain = [ring[(start + k) % count] for k in range(((end - start) % count or count) + 1)]
            refs.append(self.arc_ref(chain))
        return refs


def junctions_of(rings, owners):
    """Points where the set of units beside the border changes, in any ring:
    every ring is cut there, so both sides of a border cut it alike."""
    points = set()
    for ring in rings:
        count = len(ring)
        owner_of = [owners[segment_key(ring[i], ring[(i + 1) % count])] for i in range(count)]
        points.update(ring[i] for i in range(count) if owner_of[i - 1] != owner_of[i])
    return points


def simplify(points):
    """Douglas-Peucker with the ends fixed, so arcs still meet."""
    if len(points) < 3:
        return points
    keep = [False] * len(points)
    keep[0] = keep[-1] = True
    stack = [(0, len(points) - 1)]
    while stack:
        first, last = stack.pop()
        ax, ay = points[first]
        bx, by = points[last]
        dx, dy = bx - ax, by - ay
        length = (dx * dx + dy * dy) ** 0.5
        best, best_at = -1.0, -1
        for i in range(first + 1, last):
            px, py = points[i]
            if length == 0:
                dist = ((px - ax) ** 2 + (py - ay) ** 2) ** 0.5
            else:
                dist = abs(dx * (ay - py) - dy * (ax - px)) / length
            if dist > best:
                best, best_at = dist, i
        if best > TOLERANCE:
            keep[best_at] = True
            stack.append((first, best_at))
            stack.append((best_at, last))
    result = [p for p, k in zip(points, keep) if k]
    if result[0] == result[-1] and len(result) < 4:
        # A closed arc needs a ring's worth of points to stay a ring.
        return points[:1] + [points[len(points) // 3], points[2 * len(points) // 3]] + points[-1:]
    return result


def directed_arc(arcs, ref):
    return arcs[ref] if ref >= 0 else list(reversed(arcs[~ref]))


def dissolve(province_rings, region_of, arcs):
    """Region rings: the province arcs that do not lie between two provinces
    of the same region, chained end to start."""
    users = {}
    for name, rings in province_rings.items():
        for ring in rings:
            for ref in ring:
                users.setdefault(ref if ref >= 0 else ~ref, []).append(name)
    regions = {}
    for name, rings in province_rings.items():
        region = region_of[name]
        outgoing = {}
        for ring in rings:
            for ref in ring:
                others = [u for u in users[ref if ref >= 0 else ~ref] if u != name]
                if others and all(region_of[o] == region for o in others):
                    continue
                start = directed_arc(arcs, ref)[0]
                outgoing.setdefault(start, []).append(ref)
        bucket = regions.setdefault(region, {})
        for start, refs in outgoing.items():
            bucket.setdefault(start, []).extend(refs)
    result = {}
    for region, outgoing in regions.items():
        rings = []
        while any(outgoing.values()):
            start = next(s for s, refs in outgoing.items() if refs)
            ring, at = [], start
            while True:
                ref = outgoing[at].pop()
                ring.append(ref)
                at = directed_arc(arcs, ref)[-1]
                if at == start:
                    break
                if not outgoing.get(at):
                    raise SystemExit("region border of " + region + " does not close")
            rings.append(ring)
        result[region] = rings
    return result


def main(source, target):
    features = json.load(open(source, encoding="utf-8"))["features"]
    lngs = [p[0] for f in features for poly in polygons_of(f["geometry"]) for r in poly for p in r]
    lats = [p[1] for f in features for poly in polygons_of(f["geometry"]) for r in poly for p in r]
    origin = (round(min(lngs), 2), round(min(lats), 2))

    provinces = []
    for feature in features:
        props = feature["properties"]
        rings = [q for poly in polygons_of(feature["geometry"]) for r in poly
                 if (q := quantised_ring(r, origin))]
        provinces.append((props["name"], props["iso_3166_2"], props["region"], props["region_cod"], rings))

    owners = {}
    for name, _, _, _, rings in provinces:
        for ring in rings:
            for i in range(len(ring)):
                owners.setdefault(segment_key(ring[i], ring[(i + 1) % len(ring)]), set()).add(name)
    owners = {k: frozenset(v) for k, v in owners.items()}

    junctions = junctions_of([r for _, _, _, _, rings in provinces for r in rings], owners)
    topology = Topology()
    province_rings = {name: [topology.ring_refs(r, junctions) for r in rings]
                      for name, _, _, _, rings in provinces}
    region_of = {name: region for name, _, region, _, _ in provinces}
    region_rings = dissolve(province_rings, region_of, topology.arcs)
    region_codes = {region: code for _, _, region, code, _ in provinces}
    arcs = [simplify(arc) for arc in topology.arcs]

    out = bytearray(b"LHMO\x01")
    out += struct.pack("<ddd", origin[0], origin[1], STEP)
    out += varint(len(arcs))
    for arc in arcs:
        out += varint(len(arc))
        px, py = 0, 0
        for x, y in arc:
            out += zigzag(x - px) + zigzag(y - py)
            px, py = x, y
    layers = [
        ("regions", [(region, region_codes[region], region_rings[region]) for region in sorted(region_rings)]),
        ("provinces", [(name, code, province_rings[name]) for name, code, _, _, _ in provinces]),
    ]
    out += varint(len(layers))
    for layer_name, layer in layers:
        out += text(layer_name) + varint(len(layer))
        for name, code, rings in layer:
            out += text(name) + text(code) + varint(len(rings))
            for ring in rings:
                out += varint(len(ring))
                for ref in ring:
                    out += zigzag(ref)
    with open(target, "wb") as handle:
        handle.write(out)
    points = sum(len(a) for a in arcs)
    print(f"{target}: {len(out)} bytes, {len(arcs)} arcs, {points} points, "
          f"{len(layers[0][1])} regions, {len(layers[1][1])} provinces")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    main(sys.argv[1], sys.argv[2])
