"""The project block the plug-in hands to the host, as the README lays it out:
64 records of 132 bytes, graph 1 (index 0) first; a record is 32 point slots
(x then y, signed 16-bit) and then the number of points in use (signed
32-bit), all little-endian. Packed and read here from that layout alone, for
every test that writes or reads a block file."""
import struct

GRAPHS = 64
SLOTS = 32
RECORD_SIZE = 4 * SLOTS + 4
BLOCK_SIZE = GRAPHS * RECORD_SIZE
DIAGONAL = [(0, 255), (511, 0)]  # every graph as the editor starts it


def record(slots, count):
    """One graph's record: its slots, the points in use and any stale ones
    after them, the slots beyond them zero; then the count."""
    slots = list(slots) + [(0, 0)] * (SLOTS - len(slots))
    return b"".join(struct.pack("<hh", x, y) for x, y in slots) + struct.pack("<i", count)


def block(graphs):
    """The block: graphs maps an index to (slots, count), the slots in use
    and any stale ones after them; every other graph is the diagonal;
    unused slots are zero."""
    data = b"".join(record(*graphs.get(g, (DIAGONAL, 2))) for g in range(GRAPHS))
    assert len(data) == BLOCK_SIZE
    return data


def with_record(data, g, slots, count):
    """The block data with graph g's record replaced."""
    return data[:RECORD_SIZE * g] + record(slots, count) + data[RECORD_SIZE * (g + 1):]


def slots_of(data, g):
    """Graph g's count and all its slots."""
    record = data[RECORD_SIZE * g:RECORD_SIZE * (g + 1)]
    count = struct.unpack("<i", record[4 * SLOTS:])[0]
    return count, [struct.unpack("<hh", record[4 * k:4 * k + 4]) for k in range(SLOTS)]


def graphs_of(data):
    """The points in use of each graph."""
    graphs = []
    for g in range(GRAPHS):
        count, slots = slots_of(data, g)
        graphs.append(slots[:count])
    return graphs


def describe(data):
    """The graphs that are not the diagonal, for a failure's message."""
    lines = []
    for g in range(GRAPHS):
        count, slots = slots_of(data, g)
        while slots and slots[-1] == (0, 0):
            slots.pop()
        if (slots, count) != (DIAGONAL, 2):
            lines.append("graph %d: count %d, slots %s" % (g, count, slots))
    return "\n".join(lines) or "every graph the diagonal"
