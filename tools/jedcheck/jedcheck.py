#!/usr/bin/env python3
"""jedcheck: checks a JEDEC fuse file against the JESD3 transfer format.

    jedcheck.py FILE...              exit 0 when every file is sound, else 1
    jedcheck.py --map FILE           prints the fuse map ("QF" count, then the
                                     fuses as one line of 0 and 1)

Written from the format, not from any writer of it:
- A transmission is STX (02), the fields, ETX (03) and four hexadecimal
  digits: the sum modulo 65536 of every byte from STX through ETX, both
  included. Text before STX is free; "0000" after ETX is a dummy sum and is
  refused here, since a writer that computes the sum must give it.
- The first field (after STX, up to the first '*') is free header text
  naming the design. Every other field ends with '*' and begins with its
  identifier after optional white space (blank, tab, CR, LF); an empty
  field is allowed.
- Fields checked: QF (number of fuses, before any fuse field), QP, QV; F
  (default fuse state 0 or 1); L (a decimal address, white space, fuses 0
  or 1 with white space between them freely); K (a decimal address, white
  space, hexadecimal digits, each four fuses, the first fuse the most
  significant bit; with the fuse count known, a last digit may be partly
  past the end of the row only when its spare bits are 0); C (four
  hexadecimal digits: the sum modulo 65536 of the fuse map read as 8-bit
  words, fuse 0 the least significant bit of word 0, the last word padded
  with 0); G (0 or 1); N notes; the other identifiers of the format (D, X,
  V, P, T, S, R, A, E, J, U) are accepted unchecked.
- No fuse lies past QF, and no fuse is given twice.
"""
import sys

STX, ETX = "\x02", "\x03"
WHITE = " \t\r\n"
OTHER_FIELDS = set("DXVPTSRAEJU")


class Bad(Exception):
    pass


def parse(data):
    """The fuse map of a transmission (bytes): (fuse count, fuses as a list
    of 0/1, fuse checksum given or None)."""
    text = data.decode("latin-1")
    start = text.find(STX)
    if start < 0:
        raise Bad("no STX")
    end = text.find(ETX, start)
    if end < 0:
        raise Bad("no ETX")
    digits = text[end + 1:end + 5]
    if len(digits) != 4 or any(c not in "0123456789abcdefABCDEF" for c in digits):
        raise Bad("no four hexadecimal digits after ETX: %r" % digits)
    total = sum(data[start:end + 1]) % 65536
    if int(digits, 16) != total:
        raise Bad("transmission checksum %s, the bytes sum to %04X" % (digits.upper(), total))
    if text[end + 5:].strip(WHITE):
        raise Bad("text after the transmission checksum")
    body = text[start + 1:end]
    if STX in body:
        raise Bad("a second STX")
    fields = body.split("*")
    if fields[-1].strip(WHITE):
        raise Bad("the last field has no '*': %r" % fields[-1][:40])
    fields = fields[1:-1]  # the header text, and what follows the last '*'
    count, default, fuses, given, checksum = None, None, None, None, None
    for raw in fields:
        f = raw.strip(WHITE)
        if not f:
            continue
        ident = f[0]
        if ident == "N":
            continue
        if ident == "Q":
            kind, value = f[1:2], f[2:]
            if kind not in ("F", "P", "V") or not value.isdigit():
                raise Bad("field Q%s" % f[1:20])
            if kind == "F":
                if count is not None:
                    raise Bad("a second QF")
                if fuses is not None:
                    raise Bad("QF after fuse data")
                count = int(value)
            continue
        if ident == "F":
            if f[1:] not in ("0", "1"):
                raise Bad("field F%s" % f[1:20])
            default = int(f[1:])
            continue
        if ident == "G":
            if f[1:] not in ("0", "1"):
                raise Bad("field G%s" % f[1:20])
            continue
        if ident == "C":
            value = f[1:]
            if len(value) != 4 or any(c not in "0123456789abcdefABCDEF" for c in value):
                raise Bad("field C%s" % value[:20])
            checksum = int(value, 16)
            continue
        if ident in ("L", "K"):
            if count is None:
                raise Bad("fuse data before QF")
            if fuses is None:
                fuses = [None] * count
                given = [False] * count
            k = 1
            while k < len(f) and f[k].isdigit():
                k += 1
            if k == 1:
                raise Bad("field %s without an address" % ident)
            address = int(f[1:k])
            rest = f[k:]
            if rest and rest[0] not in WHITE:
                raise Bad("field %s%s: no white space after the address" % (ident, f[1:k]))
            chars = [c for c in rest if c not in WHITE]
            if ident == "L":
                bits = []
                for c in chars:
                    if c not in "01":
                        raise Bad("field L%d holds %r" % (address, c))
                    bits.append(int(c))
            else:
                bits = []
                for c in chars:
                    if c not in "0123456789abcdefABCDEF":
                        raise Bad("field K%d holds %r" % (address, c))
                    v = int(c, 16)
                    bits += [(v >> 3) & 1, (v >> 2) & 1, (v >> 1) & 1, v & 1]
                over = address + len(bits) - count
                if 0 < over < 4:
                    if any(bits[len(bits) - over:]):
                        raise Bad("field K%d: the spare bits of its last digit are not 0" % address)
                    bits = bits[:len(bits) - over]
            if address + len(bits) > count:
                raise Bad("field %s%d runs past fuse %d" % (ident, address, count - 1))
            # A row whose length is no multiple of four ends in a digit with
            # spare bits: up to three trailing 0 bits of a K field are soft
            # and a later field may give those fuses.
            spare = 0
            if ident == "K":
                while spare < 3 and spare < len(bits) and bits[len(bits) - 1 - spare] == 0:
                    spare += 1
            for i, b in enumerate(bits):
                if given[address + i] is True:
                    raise Bad("fuse %d given twice" % (address + i))
                given[address + i] = "soft" if i >= len(bits) - spare else True
                fuses[address + i] = b
            continue
        if ident in OTHER_FIELDS:
            continue
        raise Bad("unknown field %r" % f[:20])
    if count is None:
        raise Bad("no QF field")
    if fuses is None:
        fuses = [None] * count
        given = [False] * count
    missing = [i for i in range(count) if given[i] is False]
    if missing and default is None:
        raise Bad("fuse %d is given neither by a fuse field nor by F" % missing[0])
    fuses = [default if b is None else b for b in fuses]
    if checksum is not None:
        total = 0
        for w in range(0, count, 8):
            word = 0
            for i, b in enumerate(fuses[w:w + 8]):
                word |= b << i
            total += word
        if total % 65536 != checksum:
            raise Bad("fuse checksum C%04X, the fuse map gives %04X" % (checksum, total % 65536))
    return count, fuses, checksum


def main(argv):
    if len(argv) == 3 and argv[1] == "--map":
        try:
            with open(argv[2], "rb") as f:
                count, fuses, _ = parse(f.read())
        except (OSError, Bad) as e:
            print("jedcheck: %s: %s" % (argv[2], e), file=sys.stderr)
            return 1
        print("QF%d" % count)
        print("".join(str(b) for b in fuses))
        return 0
    if len(argv) < 2 or argv[1].startswith("-"):
        print(__doc__, file=sys.stderr)
        return 2
    status = 0
    for name in argv[1:]:
        try:
            with open(name, "rb") as f:
                parse(f.read())
        except (OSError, Bad) as e:
            print("jedcheck: %s: %s" % (name, e))
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
