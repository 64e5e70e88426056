"""vhdlproof's VHDL side: the VHDL that `vifdump --vhdl` prints, made one
that ghdl's synthesis reads with the same meaning (see adapt), synthesized
by ghdl and yosys (synthesize), and yosys's network with its registers cut
(cut); what the printed VHDL says of ports, fields and codes."""
import os
import re

from vhdlproof_net import ToolFailed, blif_lines, clean, run


# The use clause of std_logic_1164 in each printed unit's context, after
# which the arithmetic operators of unsigned vectors become visible: only
# "+" and "-", so that comparisons keep VHDL's own meaning for arrays.
ARITHMETIC = re.compile(r"^USE ieee\.std_logic_1164\.all;$", re.M | re.I)


# The words of a text outside its string and character literals.
WORDS = re.compile(r'("(?:[^"\n]|"")*")|(\'.\')|\b(bit_vector|bit)\b', re.I)


def adapt(text):
    """The printed VHDL as ghdl's synthesis reads it. bit and bit_vector
    become std_ulogic and std_ulogic_vector: ghdl's synthesis does not
    handle the logical operators of bit_vector (IIR_PREDEFINED_TF_ARRAY_AND)
    and a three-state driver (printed `t <= x WHEN oe ELSE 'Z';`) needs a
    'Z', which bit lacks. Synthesis reads '0' and '1' of both alike; the
    output ports' initial values ('U' where bit has '0') are written out
    (see with_initial_values). ATTRIBUTE
    lines are left out (ghdl's synthesis drops them with a
    warning). The arithmetic of bit_vector (`q + 1`), which vhsyn reads
    as unsigned and for which the printed VHDL names no package, is
    numeric_std_unsigned's (see ARITHMETIC); a comparison `a <= b` is
    written `NOT (b < a)` and a chain of one logical operator without its
    inner brackets (see for_ghdl). The orders of arrays and the shifts
    and rotates are those of bit_vector, written out (see
    BIT_VECTOR_OPERATORS)."""
    text = re.sub(r"^\s*ATTRIBUTE \w+ of [^\n]*\n", "", text, flags=re.M | re.I)
    text = nested_reads(text)
    text = with_initial_values(text)
    text = held_signals(text)
    # A process that waits until its clock is at a level waits for the
    # edge to it (the condition is tested at an event of the clock), which
    # ghdl's synthesis reads only as an edge.
    text = re.sub(r"^(\s*)WAIT UNTIL \(?\s*(\w+)\s*=\s*'([01])'\s*\)?\s*;", lambda m: "%sWAIT UNTIL %s(%s);" % (
        m.group(1), "rising_edge" if m.group(3) == "1" else "falling_edge", m.group(2)), text, flags=re.M | re.I)
    text = gated_waits(text)
    # An array indexed by bit keeps its two positions: its index becomes
    # the range '0' to '1' of std_ulogic.
    text = re.sub(r"\bARRAY\s*\(([^()]*)\)", lambda m: "ARRAY (%s)" % ", ".join(
        "std_ulogic RANGE '0' TO '1'" if x.strip().lower() == "bit" else x.strip() for x in m.group(1).split(",")),
        text, flags=re.I)
    text = ARITHMETIC.sub(lambda m: m.group(0) + "".join("\nUSE ieee.numeric_std_unsigned.\"%s\";" % op
                                                         for op in ("+", "-")) +
                          "\nUSE work.vhdlproof_operators.all;", text)
    text, unknown = std_logic_literals(text)
    text = "\n".join(for_ghdl(line, unknown) for line in text.split("\n"))
    return BIT_VECTOR_OPERATORS + WORDS.sub(lambda m: m.group(0) if not m.group(3) else
                                            "std_ulogic_vector" if m.group(3).lower() == "bit_vector" else
                                            "std_ulogic", text)


def balanced(text, i):
    """The end (after the closing bracket) of the bracket opening at i,
    string and character literals kept whole; -1 when it does not close."""
    depth = 0
    while i < len(text):
        c = text[i]
        if c == '"':
            i = text.find('"', i + 1)
            if i < 0:
                return -1
        elif c == "'" and text[i + 2:i + 3] == "'" and not text[i - 1:i].isalnum():
            i += 2
        elif c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
            if depth == 0:
                return i + 1
        elif c in ";\n":
            return -1
        i += 1
    return -1


def nested_reads(text):
    """A read of an element of an element, `t(i)(k)`, of an object whose
    array type the architecture declares as an array of arrays, through a
    function of the proof's own: ghdl's synthesis (2.0) folds the two
    indexes into one position of the object's bits as if the inner array's
    length were a power of two, and so reads other elements where it is not
    (`tb(0)(1)` of an array of 6-element arrays reads `tb(0)(5)`'s bit,
    say); through the function it reads each level by itself. An
    assignment's target is left as it is."""
    arch = re.search(r"^ARCHITECTURE \w+ OF \w+ IS\n(.*?)^BEGIN$", text, flags=re.M | re.S | re.I)
    if not arch:
        return text
    decls = arch.group(1)
    arrays = {name.lower(): (index.strip(), element.strip()) for name, index, element in
              re.findall(r"^TYPE (\w+) IS ARRAY \((.*)\) OF (.*?);$", decls, flags=re.M | re.I)}
    # Each array of arrays: the inner array type.
    inner = {name: element.lower() for name, (_, element) in arrays.items() if element.lower() in arrays}
    if not inner:
        return text
    objects = {}
    for names, type_ in re.findall(r"^\s*(?:CONSTANT|SIGNAL)\s+(\w+(?:\s*,\s*\w+)*)\s*:\s*(\w+)", text,
                                   flags=re.M | re.I) + \
            re.findall(r"^\s*(\w+(?:\s*,\s*\w+)*)\s*:\s*(?:IN|OUT|INOUT|BUFFER)\s+(\w+)", text, flags=re.M | re.I):
        if type_.lower() in inner:
            for n in names.split(","):
                objects[n.strip().lower()] = inner[type_.lower()]
    if not objects:
        return text
    used = set()
    name = re.compile(r"(?<![\w'.])(%s)\s*\(" % "|".join(map(re.escape, objects)), re.I)
    out = []
    for line in text[arch.end():].split("\n"):
        target = TARGET.match(line)
        start = target.end() if target else 0
        pos = start
        while True:
            m = name.search(line, pos)
            if not m:
                break
            first = balanced(line, m.end() - 1)
            second = first + len(line[first:]) - len(line[first:].lstrip()) if first > 0 else -1
            if second < 0 or line[second:second + 1] != "(" or balanced(line, second) < 0:
                pos = m.end()
                continue
            end = balanced(line, second)
            t = objects[m.group(1).lower()]
            used.add(t)
            call = "%sat_%s(%s, %s)" % (OWN, t, line[m.start():first], line[second + 1:end - 1])
            line = line[:m.start()] + call + line[end:]
            pos = m.start() + len(call)
        out.append(line)
    functions = []
    for t in sorted(used):
        index, element = arrays[t]
        # The index's type: an integer range, else the type that the range
        # names first (an enumeration, bit).
        word = re.match(r"\s*(\w+)", index).group(1)
        index_type = "integer" if re.match(r"[-+\d]", index.strip()) or \
            re.search(r"\b(to|downto)\b", index, re.I) and not re.search(r"\bRANGE\b", index, re.I) else word
        # The element's type mark, without its constraint (a vector's
        # index range, an integer's range).
        result = re.match(r"\s*(\w+)", element).group(1)
        functions.append("FUNCTION %sat_%s (a : %s; i : %s) RETURN %s IS\nBEGIN\n\tRETURN a(i);\nEND %sat_%s;" %
                         (OWN, t, t, index_type, result, OWN, t))
    head = text[:arch.end()]
    cut_at = head.rfind("BEGIN")
    return head[:cut_at] + "".join(f + "\n" for f in functions) + head[cut_at:] + "\n".join(out)


# A process as printed: its head (label, sensitivity list, declarations),
# its statements, its end.
PROCESS = re.compile(r"^((?:\w+:)?PROCESS\b[^\n]*\n(?:(?!BEGIN$).*\n)*?BEGIN\n)(.*?)(^END PROCESS\b[^\n]*$)",
                     re.M | re.S | re.I)


# A statement that assigns a signal, whole or by its elements and fields.
TARGET = re.compile(r"^([ \t]*)(\w+)((?:[ \t]*\([^;\n]*?\)|\.\w+)*[ \t]*<=)", re.M)


# The prefix of the proof's own names (no name of vifdump's output has it).
OWN = "vhdlproof_"


# A clock edge in a condition as printed.
EDGE = re.compile(r"'event\b|\b(?:rising|falling)_edge\s*\(", re.I)


def clocked_spans(statements):
    """The [start, end) spans of a process's statements that a clock edge's
    branch holds: from the condition of the edge to the ELSIF, ELSE or END
    IF that closes its branch (a later IF of the same process, one without
    a clock edge, is no part of it)."""
    spans = []
    for clock in EDGE.finditer(statements):
        if spans and clock.start() < spans[-1][1]:
            continue
        at = statements.find("\n", clock.start())
        end, depth = len(statements), 0
        while at != -1:
            nxt = statements.find("\n", at + 1)
            line = statements[at + 1:nxt if nxt != -1 else len(statements)].strip()
            if re.match(r"IF\b", line, flags=re.I):
                depth += 1
            elif re.match(r"END\s+IF\b", line, flags=re.I) or re.match(r"(?:ELSE|ELSIF)\b", line, flags=re.I):
                if depth == 0:
                    end = at + 1
                    break
                if line.upper().startswith("END"):
                    depth -= 1
            at = nxt
        spans.append((clock.start(), end))
    return spans


def held_signals(text):
    """ghdl's synthesis (2.0) loses the latch of an internal signal that a
    process leaves unassigned on some path (a clause without a clock edge,
    or a signal that only the asynchronous branches of a clocked process
    assign): it gives the signal the value X, its loop of one signal onto
    itself taken for none. Written with its held value spelt out, through a
    signal of the proof's own, the same latch is a loop through two signals,
    which ghdl keeps: the process assigns vhdlproof_X, first X itself (what
    the signal holds where no branch assigns it), and X takes vhdlproof_X.
    A process that waits, or a signal that the clock's branch assigns (a
    register), is left as it is."""
    def architecture(m):
        head, body = m.group(1), m.group(3)
        declared = {}
        for names, type_ in re.findall(r"^SIGNAL ([\w, ]+) : ([^;:\n]+?)\s*(?::=[^;\n]*)?;$", head, flags=re.M | re.I):
            for name in re.split(r"\s*,\s*", names.strip()):
                declared[name.lower()] = type_
        held = {}

        def process(p):
            statements = p.group(2)
            if re.search(r"^\s*WAIT\b", statements, flags=re.M | re.I):
                return p.group(0)
            spans = clocked_spans(statements)
            targets = {}
            for t in TARGET.finditer(statements):
                name = t.group(2).lower()
                if name in declared:
                    targets[name] = targets.get(name, False) or any(a <= t.start() < b for a, b in spans)
            mine = sorted(n for n, clocked in targets.items() if not clocked)
            if not mine:
                return p.group(0)
            for name in mine:
                held[name] = declared[name]
            statements = TARGET.sub(lambda t: t.group(1) + (OWN if t.group(2).lower() in mine else "") +
                                    t.group(2) + t.group(3), statements)
            return p.group(1) + "".join("%s%s <= %s;\n" % (OWN, n, n) for n in mine) + statements + p.group(3)
        body = PROCESS.sub(process, body)
        if not held:
            return m.group(0)
        head += "".join("SIGNAL %s%s : %s;\n" % (OWN, n, t) for n, t in sorted(held.items()))
        body = re.sub(r"^BEGIN\n", lambda b: b.group(0) + "".join("%s <= %s%s;\n" % (n, OWN, n) for n in sorted(held)),
                      body, count=1, flags=re.M)
        return head + body
    return re.sub(r"^(ARCHITECTURE (\w+) OF \w+ IS\n(?:.|\n)*?)(^BEGIN\n(?:.|\n)*?^END \2;$)", architecture, text,
                  flags=re.M | re.I)


# A condition that is a conjunction of signals at levels, as printed:
# `((clk = '1') AND (en = '1'))`.
LEVELS = re.compile(r"\w+ = '[01]'(?: AND \w+ = '[01]')+", re.I)


def gated_waits(text):
    """A process that waits until several signals are at their levels
    (`wait until clk = '1' and en = '1'`) resumes when that conjunction
    turns true: an event of one of them, after which all are at their
    levels, was a change of that one to its level (the others held
    theirs). So it waits for the rising edge of the conjunction, a gated
    clock, which ghdl's synthesis reads only from a signal: one is declared
    for each such wait (vhdlproof_gateN) and given the conjunction."""
    count = [0]

    def architecture(m):
        header, body, gates = m.group(1), m.group(3), []

        def wait(w):
            condition = w.group(2).replace("(", "").replace(")", "").strip()
            if not LEVELS.fullmatch(condition):
                return w.group(0)
            count[0] += 1
            gates.append(("vhdlproof_gate%d" % count[0], condition))
            return "%sWAIT UNTIL rising_edge(vhdlproof_gate%d);" % (w.group(1), count[0])
        body = re.sub(r"^(\s*)WAIT UNTIL ([^;\n]*);", wait, body, flags=re.M | re.I)
        if not gates:
            return m.group(0)
        declarations = "".join("SIGNAL %s : std_ulogic;\n" % g for g, _ in gates)
        drivers = "".join("%s <= '1' WHEN %s ELSE '0';\n" % g for g in gates)
        body = re.sub(r"^BEGIN$\n", lambda b: declarations + b.group(0) + drivers, body, count=1, flags=re.M | re.I)
        return header + body
    return re.sub(r"^(ARCHITECTURE (\w+) OF \w+ IS$)(.*?^END \2;$)", architecture, text, flags=re.M | re.S | re.I)


# bit_vector's operators that std_ulogic_vector lacks or that ghdl's
# synthesis does not read, written out with VHDL's meaning for the printed
# units to use: the orders of arrays (element by element from the left, an
# array that begins a longer one less; ghdl's synthesis stops on arrays of
# different lengths) and the shifts and rotates (ghdl's synthesis has no
# "sla" and "sra" and stops on a rotate by a negative amount), called as
# functions (see settle): "sla" repeats the rightmost element, "sra" the
# leftmost, the logical shifts bring in '0', and an operation by a
# negative amount is the opposite one by its magnitude (L sla -k is
# L sra k). tests/shift_package_test.sh holds them to ghdl's simulation
# of bit_vector's own operators.
SHIFTS = ("sll", "srl", "sla", "sra", "rol", "ror")


BIT_VECTOR_OPERATORS = """LIBRARY ieee;
USE ieee.std_logic_1164.all;
PACKAGE vhdlproof_operators IS
	FUNCTION "<" (l, r : std_ulogic_vector) RETURN boolean;
	FUNCTION "<=" (l, r : std_ulogic_vector) RETURN boolean;
	FUNCTION ">" (l, r : std_ulogic_vector) RETURN boolean;
	FUNCTION ">=" (l, r : std_ulogic_vector) RETURN boolean;
	FUNCTION vhdlproof_sll (l : std_ulogic_vector; n : integer) RETURN std_ulogic_vector;
	FUNCTION vhdlproof_srl (l : std_ulogic_vector; n : integer) RETURN std_ulogic_vector;
	FUNCTION vhdlproof_sla (l : std_ulogic_vector; n : integer) RETURN std_ulogic_vector;
	FUNCTION vhdlproof_sra (l : std_ulogic_vector; n : integer) RETURN std_ulogic_vector;
	FUNCTION vhdlproof_rol (l : std_ulogic_vector; n : integer) RETURN std_ulogic_vector;
	FUNCTION vhdlproof_ror (l : std_ulogic_vector; n : integer) RETURN std_ulogic_vector;
END vhdlproof_operators;
PACKAGE BODY vhdlproof_operators IS
	FUNCTION "<" (l, r : std_ulogic_vector) RETURN boolean IS
		ALIAS la : std_ulogic_vector(0 TO l'length - 1) IS l;
		ALIAS ra : std_ulogic_vector(0 TO r'length - 1) IS r;
	BEGIN
		FOR i IN 0 TO minimum(l'length, r'length) - 1 LOOP
			IF la(i) /= ra(i) THEN
				RETURN la(i) = '0';
			END IF;
		END LOOP;
		RETURN l'length < r'length;
	END "<";
	FUNCTION "<=" (l, r : std_ulogic_vector) RETURN boolean IS
	BEGIN
		RETURN NOT (r < l);
	END "<=";
	FUNCTION ">" (l, r : std_ulogic_vector) RETURN boolean IS
	BEGIN
		RETURN r < l;
	END ">";
	FUNCTION ">=" (l, r : std_ulogic_vector) RETURN boolean IS
	BEGIN
		RETURN NOT (l < r);
	END ">=";
	-- Element i (from the left) takes element i + n, or the fill beyond
	-- the ends.
	FUNCTION shifted (l : std_ulogic_vector; n : integer; fill : std_ulogic) RETURN std_ulogic_vector IS
		ALIAS la : std_ulogic_vector(0 TO l'length - 1) IS l;
		VARIABLE r : std_ulogic_vector(0 TO l'length - 1) := (OTHERS => fill);
	BEGIN
		FOR i IN 0 TO l'length - 1 LOOP
			IF i + n >= 0 AND i + n < l'length THEN
				r(i) := la(i + n);
			END IF;
		END LOOP;
		RETURN r;
	END shifted;
	FUNCTION vhdlproof_sll (l : std_ulogic_vector; n : integer) RETURN std_ulogic_vector IS
	BEGIN
		RETURN shifted(l, n, '0');
	END vhdlproof_sll;
	FUNCTION vhdlproof_srl (l : std_ulogic_vector; n : integer) RETURN std_ulogic_vector IS
	BEGIN
		RETURN shifted(l, -n, '0');
	END vhdlproof_srl;
	FUNCTION vhdlproof_sla (l : std_ulogic_vector; n : integer) RETURN std_ulogic_vector IS
		ALIAS la : std_ulogic_vector(0 TO l'length - 1) IS l;
	BEGIN
		IF l'length = 0 THEN
			RETURN l;
		ELSIF n < 0 THEN
			RETURN shifted(l, n, la(0));
		END IF;
		RETURN shifted(l, n, la(l'length - 1));
	END vhdlproof_sla;
	FUNCTION vhdlproof_sra (l : std_ulogic_vector; n : integer) RETURN std_ulogic_vector IS
	BEGIN
		RETURN vhdlproof_sla(l, -n);
	END vhdlproof_sra;
	FUNCTION vhdlproof_rol (l : std_ulogic_vector; n : integer) RETURN std_ulogic_vector IS
		ALIAS la : std_ulogic_vector(0 TO l'length - 1) IS l;
		VARIABLE r : std_ulogic_vector(0 TO l'length - 1);
	BEGIN
		FOR i IN 0 TO l'length - 1 LOOP
			r(i) := la((i + n) MOD maximum(l'length, 1));
		END LOOP;
		RETURN r;
	END vhdlproof_rol;
	FUNCTION vhdlproof_ror (l : std_ulogic_vector; n : integer) RETURN std_ulogic_vector IS
	BEGIN
		RETURN vhdlproof_rol(l, -n);
	END vhdlproof_ror;
END vhdlproof_operators;
"""


# The types whose implicit initial value (the leftmost value) the proof
# writes out: bit, boolean, bit_vector, and an integer of a literal range.
INITIAL = re.compile(r"(bit|boolean|bit_vector\s*\(.*\)|(?:integer|natural)\s+RANGE\s+(-?\d+)\s+(?:to|downto)\s+-?\d+)",
                     re.I)


def initial_value(type_):
    """The initial value of an object of the printed type, written out; None
    for a type whose initial value is not written."""
    m = INITIAL.fullmatch(type_.strip())
    if not m:
        return None
    word = m.group(1).lower()
    return m.group(2) if m.group(2) is not None else "'0'" if word == "bit" else "false" if word == "boolean" \
        else "(OTHERS => '0')"


def with_initial_values(text):
    """Every output port of an entity (OUT, BUFFER) gets the initial value
    VHDL gives it, its type's leftmost value, where that is a value of a
    bit, a boolean, a bit vector or an integer of a literal range. ghdl's
    synthesis leaves an implicit initial value out, but a register without a
    reset or preset starts from it in VHDL: written out, it is the
    register's init in yosys's network, which the proofs compare with the
    state the other side starts in. (A signal keeps none: ghdl would name
    its register apart from the signal, which the proofs match by name; its
    start shows at the ports in the sequential proof and the simulations.)"""
    def port(m):
        value = initial_value(m.group(2))
        return m.group(0) if value is None else "%s%s := %s%s" % (m.group(1), m.group(2), value, m.group(3))

    def entity(m):
        return re.sub(r"^(\t\t\w+ : (?:OUT|BUFFER) )([^;:\n]*?)(;?)$", port, m.group(0), flags=re.M | re.I)
    return re.sub(r"^ENTITY (\w+) IS$.*?^END \1;$", entity, text, flags=re.M | re.S | re.I)


# The logical operators that VHDL lets a chain repeat without brackets.
CHAINED = {"and", "or", "xor", "xnor"}


class Bracket:
    """A bracket of a printed line: its words (each a list of pieces, text
    and brackets), and the operator of a chain of one logical operator."""

    def __init__(self, words):
        self.words, self.op = words, None

    def text(self):
        return "(" + " ".join(word_text(w) for w in self.words) + ")"


def word_text(word):
    return "".join(p if isinstance(p, str) else p.text() for p in word)


def words_of(pieces):
    """A bracket's pieces as words: runs of text and brackets between blanks."""
    words, word = [], []
    for p in pieces:
        if isinstance(p, Bracket):
            word.append(p)
            continue
        for k, part in enumerate(re.split(r"(\s+)", p)):
            if k % 2:
                if word:
                    words.append(word)
                word = []
            elif part:
                word.append(part)
    if word:
        words.append(word)
    return words


# The literals of std_ulogic that synthesis reads apart from simulation: a
# comparison with a don't-care or unknown value ('-', 'X', 'U', 'W') is
# false ("/=" true), and 'H' is '1', 'L' '0' (vhsyn's reading of them).
UNKNOWN = ("'-'", "'x'", "'u'", "'w'")


def std_logic_literals(text):
    """The text with 'H' and 'L' written '1' and '0', and the words (lower
    case) that stand for an unknown value in a comparison: the literals of
    UNKNOWN and the constants of std_logic that hold one (see settle)."""
    text = re.sub(r"(?<![\w'])'([HL])'", lambda m: "'1'" if m.group(1) == "H" else "'0'", text)
    constants = re.findall(r"^\s*CONSTANT (\w+) : std_u?logic\s*:=\s*'([-XUW])'\s*;", text, flags=re.M | re.I)
    return text, set(UNKNOWN) | {name.lower() for name, _ in constants}


def settle(bracket, unknown=UNKNOWN, literal_only=False):
    """A comparison `(L <= R)` becomes `(NOT (R < L))`: ghdl's synthesis
    refuses `<=` on arrays (IIR_PREDEFINED_ARRAY_LESS_EQUAL) and reads `<`,
    and for VHDL's predefined orders, which are total, the two say the same.
    A shift or rotate `(L sla R)` becomes `(vhdlproof_sla(L, R))` (see
    BIT_VECTOR_OPERATORS).
    A chain of one logical operator takes in the brackets of its operands
    that are chains of that operator (`((a OR b) OR c)` is `(a OR b OR c)`):
    ghdl refuses a line of more than about a thousand open brackets, which
    the printer's left-nested wide sums reach.
    A comparison `(L = R)` of an unknown value (a word of `unknown`, see
    std_logic_literals) is FALSE, `(L /= R)` TRUE: with literal_only, the
    only change made."""
    w = bracket.words
    texts = [word_text(x).lower() if len(x) == 1 and isinstance(x[0], str) else None for x in w]
    if len(w) == 3 and texts[1] in ("=", "/=") and (texts[0] in unknown or texts[2] in unknown):
        bracket.words = [["FALSE" if texts[1] == "=" else "TRUE"]]
    elif literal_only:
        return
    elif len(w) == 3 and texts[1] == "<=":
        bracket.words = [["NOT"], [Bracket([w[2], ["<"], w[0]])]]
    elif len(w) == 3 and texts[1] in SHIFTS:
        bracket.words = [["vhdlproof_" + texts[1], Bracket([w[0] + [","], w[2]])]]
    elif len(w) >= 3 and len(w) % 2 and texts[1] in CHAINED and all(t == texts[1] for t in texts[1::2]):
        bracket.op = texts[1]
        words = []
        for k, x in enumerate(w[::2]):
            if k:
                words.append(w[1])
            inner = x[0] if len(x) == 1 and isinstance(x[0], Bracket) and x[0].op == bracket.op else None
            words += inner.words if inner else [x]
        bracket.words = words


def for_ghdl(line, unknown=UNKNOWN, literal_only=False):
    """A line of the printed VHDL with its brackets as ghdl's synthesis
    reads them (see settle). The printer brackets every binary operation,
    so a comparison is a bracket of three words; a signal assignment's `<=`
    stands outside any bracket. String and character literals are kept
    whole."""
    if "(" not in line:
        return line
    stack = [[]]  # the pieces of each open bracket
    i = 0
    while i < len(line):
        c = line[i]
        if c == '"':
            j = i + 1
            while j < len(line) and (line[j] != '"' or line[j + 1:j + 2] == '"'):
                j += 2 if line[j] == '"' else 1
            stack[-1].append(line[i:j + 1])
            i = j + 1
        elif c == "'" and line[i + 2:i + 3] == "'" and not line[i - 1:i].isalnum():
            stack[-1].append(line[i:i + 3])
            i += 3
        elif c == "(":
            stack.append([])
            i += 1
        elif c == ")" and len(stack) > 1:
            bracket = Bracket(words_of(stack.pop()))
            settle(bracket, unknown, literal_only)
            stack[-1].append(bracket)
            i += 1
        else:
            j = i
            while j < len(line) and line[j] not in "\"'()":
                j += 1
            stack[-1].append(line[i:max(j, i + 1)])
            i = max(j, i + 1)
    while len(stack) > 1:
        pieces = stack.pop()
        stack[-1].append("(" + "".join(p if isinstance(p, str) else p.text() for p in pieces))
    return "".join(p if isinstance(p, str) else p.text() for p in stack[0])


# yosys's flip-flop cells: $_DFF_[C][R][V]_ (R: reset polarity, V: 0 reset,
# 1 preset), $_DFFSR_[C][S][R]_ (the reset wins) and $_ALDFF_[C][L]_, whose
# load L puts the value AD into it at once (ghdl's form of a register with
# both a reset and a preset).
DFF = re.compile(r"^\$_DFF_([PN])(?:([PN])([01]))?_$")


DFFSR = re.compile(r"^\$_DFFSR_([PN])([PN])([PN])_$")


ALDFF = re.compile(r"^\$_ALDFF_([PN])([PN])_$")


def cut(path):
    """The yosys BLIF with its registers cut: (inputs, {output key: source
    net}, network lines, {register: its initial state, "0" or "1", where
    the VHDL gives one}) with nets renamed so that they cannot meet the
    model's names."""
    lines = blif_lines(path)
    spelt = field_names(os.path.dirname(path))[0]

    def spell(x):
        # A net's name as the proof spells it: a bit of an internal
        # record by its field (see composite_fields).
        return spelt.get(clean(x), clean(x))
    inits = {}
    # Where each register and latch starts in VHDL, also those whose
    # initial value ghdl leaves out (see start_values).
    try:
        with open(os.path.join(os.path.dirname(path), "starts")) as f:
            starts = dict(line.split() for line in f if line.strip())
    except OSError:
        starts = {}
    inputs, outputs, body = [], [], []
    regs = []  # (q net, next net, {role: (net, active high)})
    tbufs = []  # (pin, data, enable)
    latches = []  # (q net, data net, gate net, transparent while high)
    i = 0
    while i < len(lines):
        w = lines[i].split()
        if w[0] == ".inputs":
            inputs += w[1:]
        elif w[0] == ".outputs":
            outputs += w[1:]
        elif w[0] == ".names":
            rows = []
            while i + 1 < len(lines) and not lines[i + 1].startswith("."):
                i += 1
                rows.append(lines[i])
            body.append((w[1:], rows))
        elif w[0] == ".latch":
            d, q = w[1], w[2]
            if len(w) >= 5 and w[3] in ("ah", "al"):
                latches.append((q, d, w[4], w[3] == "ah"))
            elif len(w) < 5 or w[3] not in ("re", "fe"):
                raise ToolFailed("a register that is neither edge-triggered nor a latch: " + lines[i])
            else:
                regs.append((q, d, {"C": (w[4], w[3] == "re")}))
                if len(w) >= 6 and w[5] in ("0", "1"):
                    inits[spell(q)] = w[5]
        elif w[0] == ".subckt":
            pins = dict(x.split("=", 1) for x in w[2:])
            m, s, a = DFF.match(w[1]), DFFSR.match(w[1]), ALDFF.match(w[1])
            if w[1] == "$_TBUF_":
                tbufs.append((pins["Y"], pins["A"], pins["E"]))
                i += 1
                continue
            if m:
                ctl = {"C": (pins["C"], m.group(1) == "P")}
                if m.group(2):
                    ctl["AP" if m.group(3) == "1" else "AR"] = (pins["R"], m.group(2) == "P")
            elif s:
                ctl = {"C": (pins["C"], s.group(1) == "P"), "AP": (pins["S"], s.group(2) == "P"),
                       "AR": (pins["R"], s.group(3) == "P")}
            elif a:
                # The load of a 0 is the reset, that of a 1 the preset.
                load = "1" if a.group(2) == "P" else "0"
                ctl = {"C": (pins["C"], a.group(1) == "P")}
                for role, value in (("AR", "0"), ("AP", "1")):
                    net = "%s$aldff_%s" % (pins["Q"], role)
                    body.append(([pins["L"], pins["AD"], net], [load + value + " 1"]))
                    ctl[role] = (net, True)
            else:
                raise ToolFailed("a cell the proof does not model: " + w[1])
            regs.append((pins["Q"], pins["D"], ctl))
        elif w[0] in (".model", ".end"):
            pass
        else:
            raise ToolFailed("a BLIF line the proof does not model: " + lines[i])
        i += 1

    # A net that the network reads and nothing drives would be taken as a
    # constant 0 by berkeley-abc: yosys's optimization leaves one where it
    # drops a loop of logic through a signal that no port cuts (ghdl's
    # form of an internal latch, `r <= '1'` under a reset alone).
    # (Logic that reaches nothing may read such nets: yosys leaves a carry
    # out of an adder so; and a net of yosys's own ($...) left undriven is
    # a value it leaves undefined, a word of a constant table that no
    # address of the design's range reads.)
    driven = set(inputs) | {q for q, _, _ in regs} | {y for y, _, _ in tbufs} | {q for q, _, _, _ in latches}
    fanin = {ins[-1]: ins[:-1] for ins, _ in body}
    todo = [d for _, d, _ in regs] + [x for _, _, ctl in regs for x, _ in ctl.values()] + \
        [x for _, a, e in tbufs for x in (a, e)] + [x for _, d, g, _ in latches for x in (d, g)] + outputs
    seen, undriven = set(), set()
    while todo:
        x = todo.pop()
        if x in seen:
            continue
        seen.add(x)
        if x in fanin:
            todo += fanin[x]
        elif x not in driven and not x.startswith("$"):
            undriven.add(x)
    undriven = sorted(undriven)
    for x, value in starts.items():
        inits.setdefault(spell(x), value)
    if undriven:
        raise ToolFailed("cannot decide: the VHDL's network reads %s, which nothing drives (as where yosys "
                         "drops a loop of logic through an internal signal)" % " ".join(undriven))

    # A three-state buffer that drives a port through a plain copy (an
    # element of a vector port) drives the port itself. (One that drives
    # its port itself keeps the copy: that is what the design reads back.)
    copies = {}
    for ins, rows in body:
        if len(ins) == 2 and rows == ["1 1"] and ins[1] in outputs and ins[0] not in outputs + inputs:
            copies.setdefault(ins[0], ins[1])
    rename = {y: copies[y] for y, _, _ in tbufs if y in copies}
    if rename:
        body[:] = [([rename.get(x, x) for x in ins], rows) for ins, rows in body
                   if not (len(ins) == 2 and rename.get(ins[0]) == ins[1])]
        tbufs[:] = [(rename.get(y, y), rename.get(a, a), rename.get(e, e)) for y, a, e in tbufs]

    names = {}
    for x in inputs:
        names[x] = "in_%s_PIN" % spell(x)
    for q, _, _ in regs:
        names[q] = "in_%s_Q" % spell(q)
    # A three-state port that the design reads back reads the value it
    # drives while it drives the pin, and the pin's input otherwise (as
    # the PLA's model reads a pin).
    for y, a, e in tbufs:
        if y in inputs:
            names[y] = "read_%s" % spell(y)
            body.append(([e, a, y + "$pin", y], ["11- 1", "0-1 1"]))
            names[y + "$pin"] = "in_%s_PIN" % spell(y)
    # A latch, and a loop of logic through an output port (a latch written
    # as logic), are combinational: the value fed back is an input of its
    # own, in_NAME_PIN, as the PLA's model reads a loop through a pin.
    looped = []
    for q, d, g, high in latches:
        body.append(([g, d, q, q + "$value"], ["11- 1" if high else "01- 1", "0-1 1" if high else "1-1 1"]))
        names[q] = "in_%s_PIN" % spell(q)
        looped.append((q, q + "$value"))
    try:
        with open(os.path.join(os.path.dirname(path), "kept")) as f:
            kept = f.read().split()
    except OSError:
        kept = []
    # A kept signal that copies a net of the loop (an element of a vector)
    # names the loop's cut.
    copied = {ins[0]: ins[1] for ins, rows in body
              if len(ins) == 2 and rows == ["1 1"] and re.sub(r"\[\d+\]$", "", ins[1]) in kept}
    for o in loops(body, outputs, set(kept) | set(copied)):
        names[o] = "in_%s_PIN" % spell(copied.get(o, o))
        looped.append((copied.get(o, o), o + "$value"))
        for k, (ins, rows) in enumerate(body):
            if ins[-1] == o:
                body[k] = (ins[:-1] + [o + "$value"], rows)
    count = [0]

    def net(x):
        if x not in names:
            count[0] += 1
            names[x] = "w%d" % count[0]
        return names[x]

    network = []
    for ins, rows in body:
        network.append(".names %s\n%s" % (" ".join(net(x) for x in ins), "\n".join(rows)))
    primary = set(inputs)

    def source(x):
        # A function that is a primary input itself (a register loading a
        # port) reads it through a gate of the network, as every other
        # reader does: what rewrites the network's reading of its inputs
        # (keep_in_range) must reach it too.
        if x not in primary:
            return net(x)
        if x + "$read" not in names:
            network.append(".names %s %s\n1 1" % (net(x), net(x + "$read")))
        return names[x + "$read"]
    outs = {}
    registered = set()
    for q, d, ctl in regs:
        name = spell(q)
        registered.add(q)
        outs[(name, "NEXT")] = (source(d), True)
        outs[(name, "FORMS")] = (None, True)
        for role, (x, high) in ctl.items():
            outs[(name, role)] = (source(x), high)
    for y, a, e in tbufs:
        registered.add(y)
        outs[(spell(y), "COMB")] = (source(a), True)
        outs[(spell(y), "OE")] = (source(e), True)
    for q, value in looped:
        registered.add(q)
        outs[(spell(q), "COMB")] = (source(value), True)
    for o in outputs:
        if o not in registered:
            outs[(spell(o), "COMB")] = (source(o), True)
    fed_back = ["in_%s_PIN" % spell(q) for q, _ in looped]
    return sorted(set("in_%s_PIN" % spell(x) for x in inputs) | set(fed_back)) + \
        ["in_%s_Q" % spell(q) for q, _, _ in regs], outs, network, inits


def loops(body, outputs, kept=()):
    """The output ports whose nets close a loop of the logic, the fewest
    that cut every loop; a loop that passes no port is cut at a signal that
    synthesize kept (ToolFailed where it passes none either)."""
    fanin = {ins[-1]: set(ins[:-1]) for ins, _ in body}
    cut = []

    def cyclic(net, seen):
        # The nets on a loop through `net`, found by a walk of its fan-in.
        stack = [(net, iter(fanin.get(net, ())))]
        on_path = {net}
        while stack:
            x, it = stack[-1]
            nxt = next(it, None)
            if nxt is None:
                stack.pop()
                on_path.discard(x)
                seen.add(x)
                continue
            if nxt in cut or nxt in seen:
                continue
            if nxt in on_path:
                return [y for y, _ in stack[[y for y, _ in stack].index(nxt):]]
            on_path.add(nxt)
            stack.append((nxt, iter(fanin.get(nxt, ()))))
        return None

    while True:
        seen, loop = set(), None
        for net in list(fanin):
            if net not in seen and net not in cut:
                loop = cyclic(net, seen)
                if loop:
                    break
        if not loop:
            return cut
        ports = [x for x in loop if x in outputs] or [x for x in loop if re.sub(r"\[\d+\]$", "", x) in kept]
        if not ports:
            raise ToolFailed("a loop of logic that passes no port: " + " ".join(loop[:8]))
        cut.append(ports[0])


def complete_cases(verilog):
    """ghdl writes a VHDL CASE as a Verilog case over a one-hot word of the
    choices, without a default, in an always @* block; yosys would make a
    latch of the missing default. VHDL's choices cover every value, so the
    default is never taken: it becomes 'bx."""
    def complete(m):
        body = m.group(0)
        if re.search(r"^\s*default\s*:", body, flags=re.M):
            return body
        target = re.search(r":\s*(\S+)\s*<=", body)
        return body if not target else body[:-len("endcase")] + "default: %s <= 'bx;\n    endcase" % target.group(1)
    return re.sub(r"always @\*\s*\n\s*case \(.*?endcase", complete, verilog, flags=re.S)


ISIGNAL = re.compile(r"^(\s*)always @\*\n\s*(\w+) = ([^;\n]*); // \(isignal\)\n\s*initial\n\s*\2 <= [^;\n]*;$", re.M)


def plain_signals(verilog):
    """ghdl writes a signal that has an initial value as a reg that copies
    its driver (`always @* m = x; // (isignal)`) with an `initial` of the
    value. The value is the register's that drives the signal, which holds
    it itself (an `initial` of its own); logic that the signal copies has
    none to keep (a latch's loop is compared as logic). Each such signal is
    written as ghdl writes one without an initial value: a wire and its
    assignment, which keep_looped_signals reads."""
    names = [m.group(2) for m in ISIGNAL.finditer(verilog)]
    verilog = ISIGNAL.sub(r"\1assign \2 = \3; // (signal)", verilog)
    for name in names:
        verilog = re.sub(r"^(\s*)reg ((?:\[[^\]]*\] )?%s;)" % re.escape(name), r"\1wire \2", verilog, flags=re.M)
    return verilog


def keep_looped_signals(verilog):
    """ghdl writes a latch of an internal signal that loads a constant
    (`r <= '1'` under a reset alone) as a loop of continuous assignments
    through the signal's wire, which yosys's optimization drops, leaving
    its readers undriven. Each signal's wire on such a loop is kept, so
    that the loop stays and the cut takes the signal for its latch (see
    loops). Returns the Verilog and the names kept."""
    fanin = {}
    for target, expr in re.findall(r"^\s*assign (\w+)(?:\[[^\]]*\])? = (.*?);", verilog, flags=re.M):
        fanin.setdefault(target, set()).update(re.findall(r"\b[A-Za-z_]\w*\b", expr))
    # The proof's own signal of a held latch (see held_signals) is on the
    # loop too; the design's signal names the latch.
    signals = [name for name in re.findall(r"^\s*assign (\w+) = \w+; // \(signal\)", verilog, flags=re.M)
               if not name.startswith(OWN)]
    kept = []
    for name in signals:
        seen, todo = set(), list(fanin.get(name, ()))
        while todo:
            x = todo.pop()
            if x == name:
                kept.append(name)
                break
            if x not in seen:
                seen.add(x)
                todo += fanin.get(x, ())
    for name in kept:
        verilog = re.sub(r"^(\s*)(wire (?:\[[^\]]*\] )?%s;)" % re.escape(name), r"\1(* keep *) \2", verilog,
                         flags=re.M)
    return verilog, kept


# An integer division, remainder or modulus of ghdl's Verilog, which ghdl
# marks with its operation ("// sdiv", "// srem", "// smod"; "udiv", ...
# for unsigned ones) and writes unsigned, also on the sign-extended
# operands of a signed one.
INTEGER_DIVISION = re.compile(r"^(\s*assign \S+ = )(\S+) ([/%]) (\S+);\s*//\s*([su])(div|rem|mod)\s*$")


def signed_arithmetic(verilog):
    """ghdl's Verilog with its signed `/`, `rem` and `mod` written signed,
    as VHDL means them: `/` truncates toward zero and `rem` takes the
    dividend's sign (Verilog's signed `/` and `%`), `mod` the divisor's.
    Any other `/` or `%` (a form of another ghdl) is refused rather than
    taken on trust."""
    lines = verilog.split("\n")
    for k, line in enumerate(lines):
        code = line.split("//", 1)[0]
        if not (code.lstrip().startswith("assign") and re.search(r"\s[/%]\s", code)):
            continue
        m = INTEGER_DIVISION.match(line)
        if not m or (m.group(3) == "/") != (m.group(6) == "div"):
            raise ToolFailed("a division that the proof does not read: " + line.strip())
        head, a, op, b, sign, kind = m.groups()
        if sign == "u":
            continue
        a, b = "$signed(%s)" % a, "$signed(%s)" % b
        r = "%s %s %s" % (a, op, b)
        if kind == "mod":
            # The remainder, moved by the divisor where its sign is not the
            # divisor's.
            r = "((%s) != 0 && ((%s) < 0) != (%s < 0)) ? (%s) + %s : (%s)" % (r, r, b, r, b, r)
        lines[k] = "%s%s; // %s%s, signed" % (head, r, sign, kind)
    return "\n".join(lines)


def entities(vhdl):
    return [e.lower() for e in re.findall(r"^ENTITY (\w+) IS", vhdl, flags=re.M)]


def library_units(vhdl, libraries):
    """The printed VHDL of the library units that bind the design's
    instances of components it does not declare as entities (and those
    that their instances need): every design file in the LIBRARIES
    directories that declares such an entity, printed by vifdump. Each
    one's package of outside declarations gets a name of its own. A
    component that no file declares stays a black box (the synthesis
    primitives)."""
    files = sorted(os.path.join(d, f) for d in libraries if os.path.isdir(d)
                   for f in os.listdir(d) if f.endswith(".vif"))
    printed, units = {}, []
    known = set(entities(vhdl))
    want = {c.lower() for c in re.findall(r"^\w+:(\w+)\n\t(?:PORT|GENERIC) MAP", vhdl, flags=re.M)} - known
    while want:
        found = None
        for f in files:
            if f not in printed:
                printed[f] = run(["vifdump", "--vhdl", f])
            if want & set(entities(printed[f])):
                found = f
                break
        if found is None:
            break
        text = re.sub(r"\bvantrel\b", "vantrel_%d" % len(units), printed.pop(found), flags=re.I)
        units.append(text)
        files.remove(found)
        known |= set(entities(text))
        want = (want | {c.lower() for c in re.findall(r"^\w+:(\w+)\n\t(?:PORT|GENERIC) MAP", text, flags=re.M)}) - known
    return units


# The pad cells that a design for an FPGA device instantiates, as the cell
# library (data/zyra.qdf) has them: the pin's value on iz, its complement
# on ini, and on ic for the clock pad.
PAD_MODELS = {"tgincell": {"iz": "ip", "ini": "NOT ip"}, "tgckcell": {"iz": "ip", "ini": "NOT ip", "ic": "ip"}}


PAD_OUTPUTS = ("iz", "ini", "ic")


def with_pad_models(text):
    """The pad cells the design instantiates, as the cell library has them
    (an assignment of each output). A signal driven by several of them (a
    pad group) is, as in the netlist, the OR of what each drives."""
    instance = re.compile(r"^(\w+):(%s)\n\tPORT MAP\((.*?)\)\n;" % "|".join(PAD_MODELS), flags=re.M | re.I)
    cells = [(m, dict((f.lower(), a) for f, a in re.findall(r"(\w+)=>(\w+)", m.group(3))))
             for m in instance.finditer(text)]
    drivers = {}
    for m, assoc in cells:
        for formal, actual in assoc.items():
            if formal in PAD_OUTPUTS and actual.lower() != "open":
                drivers.setdefault(actual.lower(), []).append(m.group(1))
    groups = {x: labels for x, labels in drivers.items() if len(labels) > 1}
    for m, assoc in reversed(cells):
        pin = assoc.get("ip")
        said = []
        for formal, value in PAD_MODELS[m.group(2).lower()].items():
            target = assoc.get(formal, "open")
            if target.lower() == "open" or pin is None:
                continue
            if target.lower() in groups:
                target = "padgroup_%s_%s" % (target.lower(), m.group(1))
            said.append("%s <= %s;" % (target, value.replace("ip", pin)))
        text = text[:m.start()] + "\n".join(said) + text[m.end():]
    # A port that is a pad's pin is the pin's input (yosys reads an inout
    # port that the design leaves at 'Z' as undefined).
    for pin in {assoc["ip"].lower() for _, assoc in cells if "ip" in assoc}:
        text = re.sub(r"^(\t\t%s : )INOUT\b" % pin, r"\1IN", text, flags=re.M | re.I)
    if groups:
        signals = "".join("SIGNAL padgroup_%s_%s : std_ulogic;\n" % (x, l) for x, ls in groups.items() for l in ls)
        ors = "".join("%s <= %s;\n" % (x, " OR ".join("padgroup_%s_%s" % (x, l) for l in ls))
                      for x, ls in groups.items())
        text = re.sub(r"^(ARCHITECTURE \w+ OF \w+ IS\n)((?:.|\n)*?^BEGIN\n)", lambda m: m.group(1) + signals
                      + m.group(2) + ors, text, count=1, flags=re.M | re.I)
    return text


# vhsyn's report on the code of each literal of an enumerated object:
# "State encoding (KIND) for 'NAME' is:", then a line "\tLITERAL :=\tb"CODE";"
# per literal, character k of CODE the bit NAMESBV_k.
STATE_ENCODING = re.compile(r"^State encoding \(.*?\) for '([\w.]+)' is:((?:\n\t\S+ :=\tb?\"[01]+\";)+)", re.M)


def state_encodings(report):
    """{object: {literal: code}} of vhsyn's report (lower case; a field
    F of a record port P, 'P.F' in the report, is P_F as its pins)."""
    return {m.group(1).lower().replace(".", "_"): dict(re.findall(r"\t(\S+) :=\tb?\"([01]+)\";",
                                                                    m.group(2).lower()))
            for m in STATE_ENCODING.finditer(report)}


def record_types(vhdl):
    """{type: [(field, type)]} of the printed VHDL's record types."""
    return {name.lower(): [(f, t.strip()) for f, t in re.findall(r"^\s*(\w+)\s*:\s*(.*?);", body, flags=re.M)]
            for name, body in re.findall(r"^TYPE (\w+) IS RECORD\b(.*?)^END RECORD;", vhdl, flags=re.M | re.S | re.I)}


def leftmost_record(type_, records, enums):
    """" := VALUE", the leftmost value of a record type written out as a
    named aggregate, where a field's leftmost is not all zero bits (an
    integer whose left bound is not 0): the record signal that stands for
    an output port then starts its registers where VHDL does, as a port's
    written initial value does (see with_initial_values). "" where every
    field starts at zero bits, as a register without an init starts, or a
    field's leftmost is not written."""
    def left(t, depth=0):
        t = t.strip()
        if t.lower() in records and depth < 20:
            parts = [(f, left(ft, depth + 1)) for f, ft in records[t.lower()]]
            if any(v is None for _, v in parts):
                return None
            return "(" + ", ".join("%s => %s" % (f, v[0]) for f, v in parts) + ")", any(v[1] for _, v in parts)
        if t.lower() in enums:
            return enums[t.lower()][0], False
        value = initial_value(t)
        return None if value is None else (value, re.fullmatch(r"-?\d+", value) is not None and int(value) != 0)
    found = left(type_)
    return " := %s" % found[0] if found and found[1] else ""


def flat_record_ports(vhdl, entity):
    """The entity's record ports that hold an enumeration (in a field, or a
    field of a field) as ports of their fields, named as vhsyn names their
    pins (P_F, P_F_G): the architecture gives them to a signal P of the
    record type, or takes them from it, so that it reads and writes P as
    before, and each enumeration field is a port that with_vhsyn_codes
    takes in vhsyn's code."""
    enums, records = enumeration_types(vhdl), record_types(vhdl)

    def leaves(type_, path, depth=0):
        t = type_.strip().lower()
        if t in records and depth < 20:
            return [x for f, ft in records[t] for x in leaves(ft, path + [f], depth + 1)]
        return [(path, type_.strip())]
    head = re.search(r"^ENTITY %s IS$(.*?)^END %s;$" % (entity, entity), vhdl, flags=re.M | re.S | re.I)
    ports = re.findall(r"^\t\t(\w+) : (IN|OUT|BUFFER|INOUT) (\w+)((?: := [^;\n]*)?)(;?)$", head.group(1) if head else "",
                       flags=re.M | re.I)
    signals, statements = [], []
    for name, mode, type_, written, end in ports:
        fields = leaves(type_, [name]) if type_.lower() in records else []
        if not any(t.lower() in enums for _, t in fields):
            continue
        if mode.upper() == "INOUT":
            raise ToolFailed("cannot decide: the record port %s, which holds an enumeration, is inout" % name)
        initial = written
        if not initial and mode.upper() in ("OUT", "BUFFER"):
            initial = leftmost_record(type_, records, enums)
        lines = ["\t\t%s : %s %s" % ("_".join(path), mode, t) for path, t in fields]
        vhdl = re.sub(r"^\t\t%s : %s %s%s;?$" % (name, mode, type_, re.escape(written)),
                      lambda m: ";\n".join(lines) + end, vhdl, count=1, flags=re.M)
        # The record's initial value is the signal's: what an output shows
        # where nothing drives it, and where its registers start.
        signals.append("SIGNAL %s : %s%s;" % (name, type_, initial))
        for path, _ in fields:
            flat, field = "_".join(path), ".".join(path)
            statements.append("%s <= %s;" % ((field, flat) if mode.upper() == "IN" else (flat, field)))
    if signals:
        vhdl = re.sub(r"^(ARCHITECTURE \w+ OF %s IS\n)((?:.|\n)*?^BEGIN\n)" % entity,
                      lambda m: m.group(1) + "".join(x + "\n" for x in signals) + m.group(2) +
                      "".join(x + "\n" for x in statements), vhdl, count=1, flags=re.M | re.I)
    return vhdl


def enumeration_types(vhdl):
    """{type: [its literals]} of the printed VHDL's enumeration types."""
    return {m.group(1).lower(): [x.strip().lower() for x in m.group(2).split(",")]
            for m in re.finditer(r"^\s*TYPE (\w+) IS \(([^()]*)\);", vhdl, flags=re.M | re.I)}


def with_vhsyn_codes(vhdl, entity, vif):
    """The entity's enumeration ports with vhsyn's codes instead of ghdl's
    own encoding: the port becomes NAMESBV, a bit vector (0 TO n-1) of its
    code (as vhsyn's pins NAMESBV_k hold it, the codes read from the
    report beside the design file, named after it), and a signal NAME of
    the enumeration type the architecture reads or writes, decoded from an
    input (a code that is no literal's reads as the first literal: see
    valid_codes) or encoded into an output. Returns the VHDL and {NAME:
    [the code of each literal, in order]} of the input ports. A record
    port that holds an enumeration is first taken apart into its fields
    (see flat_record_ports)."""
    vhdl = flat_record_ports(vhdl, entity)
    types = enumeration_types(vhdl)
    head = re.search(r"^ENTITY %s IS$(.*?)^END %s;$" % (entity, entity), vhdl, flags=re.M | re.S | re.I)
    ports = re.findall(r"^\t\t(\w+) : (IN|OUT|BUFFER|INOUT) (\w+)((?: := [^;\n]*)?);?$", head.group(1) if head else "",
                       flags=re.M | re.I)
    ports = [(n, mode.upper(), t.lower(), initial) for n, mode, t, initial in ports if t.lower() in types]
    if not ports:
        return vhdl, {}
    try:
        with open(os.path.splitext(vif)[0] + ".rpt", errors="replace") as f:
            codes = state_encodings(f.read())
    except OSError:
        codes = {}
    inputs, signals, statements = {}, [], []
    for name, mode, type_, initial in ports:
        literals = types[type_]
        found = codes.get(name.lower(), {})
        if sorted(found) != sorted(literals) or len(set(map(len, found.values()))) != 1:
            raise ToolFailed("cannot decide: vhsyn's report (%s.rpt) gives no code of each literal of the "
                             "enumeration port %s" % (os.path.splitext(os.path.basename(vif))[0], name))
        if mode == "INOUT":
            raise ToolFailed("cannot decide: the enumeration port %s is inout" % name)
        order = [found[x] for x in literals]
        width = len(order[0])
        vhdl = re.sub(r"^(\t\t)%s : %s %s%s(;?)$" % (name, mode, type_, re.escape(initial)),
                      r"\g<1>%ssbv : %s bit_vector(0 TO %d)\2" % (name, mode, width - 1), vhdl, count=1,
                      flags=re.M | re.I)
        # The port's initial value is the signal's (see flat_record_ports);
        # an output's implicit one, its first literal, is written out, as
        # with_initial_values writes a port's: where nothing drives the port
        # ghdl's synthesis gives the signal that value, not an unknown one.
        if not initial and mode != "IN":
            initial = " := %s" % literals[0]
        signals.append("SIGNAL %s : %s%s;" % (name, type_, initial))
        if mode == "IN":
            inputs[name.lower()] = order
            statements.append("%s <= %s;" % (name, " ELSE ".join(
                ["%s WHEN %ssbv = \"%s\"" % (x, name, c) for x, c in zip(literals, order)] + [literals[0]])))
        else:
            statements.append("%ssbv <= %s;" % (name, " ELSE ".join(
                ["\"%s\" WHEN %s = %s" % (c, name, x) for x, c in zip(literals, order)][:-1] + ['"%s"' % order[-1]])))
    vhdl = re.sub(r"^(ARCHITECTURE \w+ OF %s IS\n)((?:.|\n)*?^BEGIN\n)" % entity,
                  lambda m: m.group(1) + "".join(x + "\n" for x in signals) + m.group(2) +
                  "".join(x + "\n" for x in statements), vhdl, count=1, flags=re.M | re.I)
    return vhdl, inputs


def read_valid_codes(work, lines, prefix):
    """`lines`, one side's network, reading the enumeration input ports as
    the VHDL decodes them (see valid_codes); changed in place."""
    nets, more = valid_codes(coded_inputs(work), prefix)
    if nets:
        pin = re.compile(r"(?<![\w$])(%s)(?![\w$])" % "|".join(map(re.escape, nets)))
        lines[:] = [pin.sub(lambda m: nets[m.group(1)], line) for line in lines] + more


def valid_codes(inputs, prefix):
    """The other side's reading of the enumeration input ports that
    with_vhsyn_codes decoded ({NAME: codes}): its pins NAMESBV_k take the
    code the VHDL decodes, a code that is no literal's being the first
    literal's (vhsyn may use such codes as don't-cares). Returns ({pin
    input: the net that replaces it}, the lines of those nets), the pins
    spelt in_NAMESBV_k_PIN, the nets named after `prefix`."""
    nets, lines = {}, []
    for name, codes in sorted(inputs.items()):
        pins = ["in_%ssbv_%d_PIN" % (name, k) for k in range(len(codes[0]))]
        valid = "%s_%s_valid" % (prefix, name)
        lines.append(".names %s %s\n%s" % (" ".join(pins), valid, "\n".join("%s 1" % c for c in codes)))
        for k, pin in enumerate(pins):
            nets[pin] = "%s_%ssbv_%d" % (prefix, name, k)
            lines.append(".names %s %s %s\n11 1%s" % (valid, pin, nets[pin], "\n0- 1" if codes[0][k] == "1" else ""))
    return nets, lines


def synthesize(vif, entity, work, libraries, ghdl_options=(), transform=lambda text: text):
    """vifdump, ghdl and yosys: WORK/design.blif. `transform` rewrites the
    printed VHDL before it is adapted; the entity's enumeration ports take
    vhsyn's codes (see with_vhsyn_codes; WORK/codes keeps those of its
    inputs). Returns the VHDL."""
    vhdl = transform(run(["vifdump", "--vhdl", vif]))
    if entity is None:
        found = re.findall(r"^ENTITY (\w+) IS", vhdl, flags=re.M)
        if not found:
            raise ToolFailed("the printed VHDL holds no entity")
        entity = found[-1]
    # A network of an earlier run goes first: one left by a run that
    # failed half-way must not stand for this design.
    for old in ("design.blif", "codes"):
        if os.path.exists(os.path.join(work, old)):
            os.remove(os.path.join(work, old))
    vhdl, coded = with_vhsyn_codes(vhdl, entity, vif)
    with open(os.path.join(work, "design.vhd"), "w") as f:
        f.write(adapt("\n".join(library_units(vhdl, libraries) + [vhdl])))
    verilog = run(["ghdl", "--synth", "--std=08"] + list(ghdl_options) + ["--out=verilog", "design.vhd", "-e", entity],
                  cwd=work)
    # ghdl writes a value of std_ulogic that a netlist cannot hold (a
    # comparison with 'Z', an assignment of '-') as a constant X or Z or a
    # comparison with one, which yosys reads as a value of its own
    # choosing: no verdict. (Its X in a branch that no input takes is a
    # don't-care of its own.)
    unknown = re.search(r"^.*(?:[!=]==?\s*\d+'[bB][01]*[XZ]|^\s*localparam \w+ = \d+'[bB][01]*[XZ]).*$", verilog,
                        flags=re.M)
    # So is a port or signal given such a constant whole (an output that
    # nothing drives: ghdl leaves out its initial value).
    constants = set(re.findall(r"^\s*localparam (?:\[[^\]]*\]\s*)?(\w+) = \d+'[bB][01]*[XZ];", verilog, flags=re.M))
    for m in re.finditer(r"^\s*assign \w+ = (\w+|\d+'[bB][01]*[XZ]);.*$", verilog, flags=re.M):
        if not unknown and (m.group(1) in constants or "'" in m.group(1)):
            unknown = m
    if unknown:
        raise ToolFailed("cannot decide: ghdl's synthesis of the VHDL holds an unknown value (%s)" %
                         unknown.group(0).strip())
    verilog, kept = keep_looped_signals(plain_signals(verilog))
    with open(os.path.join(work, "kept"), "w") as f:
        f.write("".join(name + "\n" for name in kept))
    with open(os.path.join(work, "design.v"), "w") as f:
        f.write(signed_arithmetic(complete_cases(verilog)))
    # A constant table that yosys keeps as a memory (a ROM) becomes logic.
    # A register without an initial value (of an internal signal) that
    # loads a constant stays a register (opt_dff -keepdc): until its first
    # clock it holds its start, which yosys would otherwise take for a
    # don't-care. opt's own steps, with -keepdc on the registers' step
    # alone: on opt_expr it keeps every don't-care of a divider's logic and
    # takes minutes where it took a fraction of a second. No synchronous
    # reset is taken out of a register's data (-nosdff): yosys 0.23 drops
    # the data it chose by a mux on a register that also has an
    # asynchronous load (ghdl's form of a register with a reset and a
    # preset), so a register that two asynchronous branches set lost a
    # value of its clocked data; dffunmap would put the mux back anyway.
    opt = "opt_expr; opt_merge -nomux; opt_muxtree; opt_reduce; opt_merge; opt_dff -keepdc -nosdff; opt_clean; opt_expr"
    run(["yosys", "-q", "-p", "read_verilog design.v; hierarchy -top %s; proc; flatten; tribuf; %s; memory; "
         "%s; techmap; %s; dffunmap; opt_clean -purge; write_blif design.part.blif" % (entity, opt, opt, opt)],
        cwd=work)
    index_elements(os.path.join(work, "design.part.blif"), vhdl)
    names, signs = composite_fields(vhdl)
    with open(os.path.join(work, "fields"), "w") as f:
        f.write("".join("%s %s\n" % x for x in sorted(names.items())) +
                "".join("sign %s %s\n" % x for x in sorted(signs.items())))
    with open(os.path.join(work, "codes"), "w") as f:
        f.write("".join("%s %s\n" % (name, " ".join(codes)) for name, codes in sorted(coded.items())))
    with open(os.path.join(work, "starts"), "w") as f:
        f.write("".join("%s %s\n" % x for x in sorted(start_values(work, entity).items())))
    os.replace(os.path.join(work, "design.part.blif"), os.path.join(work, "design.blif"))
    return vhdl


def start_values(work, entity):
    """{net: "0" or "1"}: where each bit of the entity's output ports and
    of its architecture's signals starts in VHDL (`m[4]`, as yosys names
    the bits; see cut). ghdl's synthesis leaves the initial value out of a
    register or latch that a reset, a preset or a loop of logic holds, so
    the network cannot tell it: a copy of each object that nothing drives,
    kept, gets ghdl's own encoding of the start value. {} where ghdl does
    not take the copies (the proofs then start such objects as before)."""
    with open(os.path.join(work, "design.vhd")) as f:
        text = f.read()
    arch = re.search(r"^ARCHITECTURE \w+ OF %s IS$(.*?)^BEGIN$" % re.escape(entity), text, flags=re.M | re.S | re.I)
    ent = re.search(r"^ENTITY %s IS$(.*?)^END %s;$" % (re.escape(entity), re.escape(entity)), text,
                    flags=re.M | re.S | re.I)
    if not arch or not ent:
        return {}
    objects = []  # (name, type and initial value)
    for m in re.finditer(r"^\s*(\w+(?:\s*,\s*\w+)*)\s*:\s*(?:OUT|BUFFER)\s+([^;\n]*?);?\s*$", ent.group(1),
                         flags=re.M | re.I):
        objects += [(n.strip(), m.group(2)) for n in m.group(1).split(",")]
    for m in re.finditer(r"^\s*SIGNAL\s+(\w+(?:\s*,\s*\w+)*)\s*:\s*([^;]*?)\s*;\s*$", arch.group(1),
                         flags=re.M | re.I):
        objects += [(n.strip(), m.group(2)) for n in m.group(1).split(",")]
    objects = [(n, rest) for n, rest in objects if ":=" in rest]
    if not objects:
        return {}
    copies = "".join("SIGNAL vhdlproof_start_%s : %s;\n" % (n, rest) for n, rest in objects)
    copies += "ATTRIBUTE keep : boolean;\n" + "".join(
        "ATTRIBUTE keep OF vhdlproof_start_%s : SIGNAL IS true;\n" % n for n, _ in objects)
    at = arch.end(1)
    with open(os.path.join(work, "starts.vhd"), "w") as f:
        f.write(text[:at] + copies + text[at:])
    try:
        verilog = run(["ghdl", "--synth", "--std=08", "--latches", "--out=verilog", "starts.vhd", "-e", entity],
                      cwd=work)
    except ToolFailed:
        return {}
    widths = {m.group(2).lower(): m.group(1) for m in
              re.finditer(r"^\s*(?:reg|wire)\s+(\[\s*\d+\s*:\s*\d+\s*\]\s*)?vhdlproof_start_(\w+)\s*;", verilog,
                          flags=re.M)}
    starts = {}
    for m in re.finditer(r"^\s*vhdlproof_start_(\w+)\s*=\s*\d+'b([01]+)\s*;", verilog, flags=re.M):
        name, bits = m.group(1).lower(), m.group(2)
        if widths.get(name) is None:
            if len(bits) == 1:
                starts[name] = bits
            continue
        low = int(re.search(r"(\d+)\s*\]", widths[name]).group(1))
        for k, bit in enumerate(reversed(bits)):
            starts["%s[%d]" % (name, low + k)] = bit
    return starts


# A declaration of objects of a vector type with a static range.
DECLARED_RANGE = re.compile(r"^\s*(?:SIGNAL\s+)?(\w+(?:\s*,\s*\w+)*)\s*:\s*(?:(?:IN|OUT|INOUT|BUFFER)\s+)?"
                            r"\w+\s*\(\s*(-?\d+)\s+(to|downto)\s+(-?\d+)\s*\)", re.M | re.I)


def composite_fields(vhdl):
    """The bits of the internal signals of a record type, or of an array of
    records, which ghdl holds as one vector (r[k]), named by their fields
    as vhsyn names them, in the proof's spelling: {ghdl's bit, r_k: its
    name, r_f, r_v_0 (an element of a vector field), r_n_0 (bit 0 of an
    integer field's code), m_1_f (a field of an array's element)}; and
    {a further sign bit that vhsyn gives an integer field of a negative
    range: the sign bit, whose value it holds}. ghdl lays a record's
    fields out from bit 0 in their order, an array's elements and a
    vector's from the right end, an integer's code from its least
    significant bit; an enumeration field's bits hold ghdl's own code,
    which has no counterpart in vhsyn's (named apart: never matched)."""
    enums, records = enumeration_types(vhdl), record_types(vhdl)
    arrays = {n.lower(): (int(l), d.lower(), int(r), e.lower()) for n, l, d, r, e in re.findall(
        r"^TYPE (\w+) IS ARRAY\s*\(\s*(-?\d+)\s+(to|downto)\s+(-?\d+)\s*\)\s*OF\s+(\w+)\s*;", vhdl, flags=re.M | re.I)}
    signs = {}

    def bits(type_, name, depth=0):
        t = type_.strip().lower()
        v = re.match(r"(?:bit_vector|std_u?logic_vector)\s*\(\s*(-?\d+)\s+(to|downto)\s+(-?\d+)\s*\)$", t)
        i = INTEGER_RANGE.match(t)
        if depth > 20:
            raise ToolFailed("a type nested too deep: %s" % type_)
        if t in ("bit", "boolean", "std_ulogic", "std_logic"):
            return [name]
        if v:
            left, right = int(v.group(1)), int(v.group(3))
            step = 1 if v.group(2) == "downto" else -1
            # A null range has no bits (its bounds may be far apart).
            return ["%s_%d" % (name, right + step * k) for k in range(max(0, (left - right) * step + 1))]
        if i:
            low, high = sorted((int(i.group(1)), int(i.group(2))))
            ghdl, vhsyn = integer_widths("ENTITY x IS\n\t\tn : IN integer RANGE %d to %d\nEND x;" % (low, high),
                                         "x")["n"]
            for k in range(ghdl, vhsyn):
                signs["%s_%d" % (name, k)] = "%s_%d" % (name, ghdl - 1)
            return ["%s_%d" % (name, k) for k in range(ghdl)]
        if t in enums:
            return ["%s$code%d" % (name, k) for k in range(max(1, (len(enums[t]) - 1).bit_length()))]
        if t in records:
            return [b for f, ft in records[t] for b in bits(ft, "%s_%s" % (name, f.lower()), depth + 1)]
        if t in arrays:
            left, direction, right, element = arrays[t]
            step = 1 if direction == "downto" else -1
            return [b for k in range(max(0, (left - right) * step + 1))
                    for b in bits(element, "%s_%d" % (name, right + step * k), depth + 1)]
        raise ToolFailed("a type the proof does not lay out: %s" % type_)
    names = {}
    for signals, type_ in re.findall(r"^SIGNAL ([\w, ]+) : (\w+)\s*(?::=[^;\n]*)?;$", vhdl, flags=re.M | re.I):
        t = type_.lower()
        if t not in records and not (t in arrays and (arrays[t][3] in records or arrays[t][3] in arrays)):
            continue
        for signal in re.split(r"\s*,\s*", signals.strip().lower()):
            try:
                laid = bits(t, signal)
            except ToolFailed:
                continue
            names.update({"%s_%d" % (signal, k): b for k, b in enumerate(laid) if len(laid) > 1})
    return names, signs


def field_names(work):
    """composite_fields as synthesize wrote it (WORK/fields)."""
    names, signs = {}, {}
    try:
        with open(os.path.join(work, "fields")) as f:
            for w in (line.split() for line in f):
                if len(w) == 3 and w[0] == "sign":
                    signs[w[1]] = w[2]
                elif len(w) == 2:
                    names[w[0]] = w[1]
    except OSError:
        pass
    return names, signs


def coded_inputs(work):
    """The codes of the enumeration input ports that synthesize wrote."""
    try:
        with open(os.path.join(work, "codes")) as f:
            return {w[0]: w[1:] for w in (line.split() for line in f) if w}
    except OSError:
        return {}


def index_elements(path, vhdl):
    """The BLIF's elements of vectors named by their VHDL index: ghdl numbers
    a vector's bits from its right end (`q[0]` is the rightmost element),
    so that of `q : bit_vector(0 to 7)` is `q[7]` for q(0), and that of
    `bit_vector(8 downto 1)` `q[0]` for q(1); both sides then spell an
    element NAME_INDEX (see clean)."""
    declared = DECLARED_RANGE.findall(vhdl)
    # An object of a named array type or subtype of a static range.
    named = {n.lower(): (l, d, r) for n, l, d, r in re.findall(
        r"^\s*(?:TYPE|SUBTYPE) (\w+) IS \w+\s*\(\s*(-?\d+)\s+(to|downto)\s+(-?\d+)\s*\)", vhdl, flags=re.M | re.I)}
    for names, type_ in re.findall(r"^\s*(?:SIGNAL\s+)?(\w+(?:\s*,\s*\w+)*)\s*:\s*(?:(?:IN|OUT|INOUT|BUFFER)\s+)?"
                                  r"(\w+)\s*(?:;|:=|$)", vhdl, flags=re.M | re.I):
        if type_.lower() in named:
            declared.append((names,) + named[type_.lower()])
    ranges, lengths, wide = {}, {}, set()
    for names, left, direction, right in declared:
        for name in re.split(r"\s*,\s*", names.lower()):
            step = 1 if direction.lower() == "downto" else -1
            ranges[name] = None if ranges.get(name, (int(right), step)) != (int(right), step) else (int(right), step)
            lengths[name] = abs(int(left) - int(right)) + 1
            if lengths[name] != 1:
                wide.add(name)
    with open(path) as f:
        text = f.read()
    # An array whose elements are wider than a bit (integers, vectors,
    # records) is one vector of all their bits to ghdl: its bits keep
    # ghdl's numbering.
    indexed = set()
    for name, index in re.findall(r"(?<![\w$.\\])(\w+)\[(\d+)\]", text):
        indexed.add(name.lower())
        if name.lower() in lengths and int(index) >= lengths[name.lower()]:
            ranges[name.lower()] = None
    # A vector of one element is a plain net to yosys (`q`, not `q[0]`);
    # vhsyn names it by its index, q_0, as any element.
    single = sorted(n for n, r in ranges.items() if r and n not in wide and n not in indexed)
    if single:
        bare = re.compile(r"(?<![\w$.\\])(%s)(?![\w$.\\\[])" % "|".join(map(re.escape, single)), re.I)
        text = bare.sub(lambda m: m.group(1) + "[0]", text)
    ranges = {n: r for n, r in ranges.items() if r and r != (0, 1)}
    if not ranges:
        if single:
            with open(path, "w") as f:
                f.write(text)
        return
    pattern = re.compile(r"(?<![\w$.\\])(%s)\[(\d+)\]" % "|".join(map(re.escape, sorted(ranges))), re.I)

    def index(m):
        right, step = ranges[m.group(1).lower()]
        return "%s[%d]" % (m.group(1), right + step * int(m.group(2)))
    with open(path, "w") as f:
        f.write(pattern.sub(index, text))


def kept_signals(work):
    """The internal signals whose loops synthesize kept (see
    keep_looped_signals), in the proof's spelling."""
    try:
        with open(os.path.join(work, "kept")) as f:
            return {clean(k) for k in f.read().split()}
    except OSError:
        return set()


INTEGER_RANGE = re.compile(r"(?:integer|natural)\s+RANGE\s+(-?\d+)\s+(?:to|downto)\s+(-?\d+)$", re.I)


def integer_ports(vhdl, entity, modes=("IN", "OUT", "INOUT", "BUFFER")):
    """{name: (low, high)} of the entity's integer ports of those modes, and
    of the integer fields of its record ports (NAME_FIELD, as both sides
    name them)."""
    found = re.findall(r"^ENTITY (\w+) IS(.*?)^END \1;", vhdl, flags=re.M | re.S | re.I)
    head = next((h for e, h in found if entity and e.lower() == entity.lower()), found[-1][1] if found else "")
    records = {name.lower(): re.findall(r"^\s*(\w+)\s*:\s*(.*?);", body, flags=re.M)
               for name, body in re.findall(r"^TYPE (\w+) IS RECORD\b(.*?)^END RECORD;", vhdl, flags=re.M | re.S | re.I)}
    ports = {}

    def add(name, type_, depth):
        m = INTEGER_RANGE.match(type_.strip())
        if m:
            ports[name.lower()] = tuple(sorted((int(m.group(1)), int(m.group(2)))))
        elif type_.strip().lower() in records and depth < 20:
            for field, t in records[type_.strip().lower()]:
                add("%s_%s" % (name, field), t, depth + 1)
    for name, mode, type_ in re.findall(r"^\s*(\w+)\s*:\s*(IN|OUT|INOUT|BUFFER)\s+([^;\n]*?)\s*;?\s*$", head,
                                        flags=re.M | re.I):
        if mode.upper() in modes:
            add(name, type_.split(":=")[0], 0)
    return ports


def integer_widths(vhdl, entity, modes=("IN", "OUT", "INOUT", "BUFFER")):
    """{name: (ghdl's width, vhsyn's width)} of the entity's integer ports:
    ghdl gives a range holding negative values one bit of sign, vhsyn as
    many as the magnitude's width leaves."""
    widths = {}
    for name, (low, high) in integer_ports(vhdl, entity, modes).items():
        if low >= 0:
            widths[name] = (max(1, high.bit_length()),) * 2
        else:
            widths[name] = (next(n for n in range(1, 33) if -(1 << (n - 1)) <= low and high < (1 << (n - 1))),
                            max(-low, high).bit_length() + 1)
    return widths
