-- rtlpkg: the primitives that a post-synthesis model (.vh2) instantiates,
-- each with an entity that simulates it as the device does. The components
-- are those of the design library's rtlpkg (data/rtlpkg.recipe), and the
-- pad cells of the FPGA family as its cell library (data/zyra.qdf) has
-- them. The pin of a three-state buffer or of a bidirectional pad is
-- std_logic: a disabled output shows 'Z', and the pin reads what drives it
-- from outside ('H' as '1'). Registers hold '0' at power-up, as the
-- device's do, whatever their clock's level: at time 0 the first
-- transaction of a register's clock is a signal of the model settling from
-- its type's default to its value (a clock `fC <= (not clk)` goes from '0'
-- to '1'), not an edge, and loads nothing; an edge that follows it at time
-- 0 (clk starts at '1' and the testbench gives it '0' at time 0) is one.
-- A register that the model clocks straight from a port reads it through
-- a copy (`clk_bit <= clk`), which settles too, so that a testbench's edge
-- at time 0 comes after that settling and is taken. A register
-- or latch settles its output to its power-up '0' at time 0 so, before it
-- takes a set or a load there: a register clocked by it takes that change
-- for an edge, as the design's VHDL does.
-- Reset wins over set. Analyse it after vantrel.vhd.
use work.vantrel.all;
package rtlpkg is
  component dff
    port (d, clk : in bit; q : out bit);
  end component;
  component dsrff
    port (d, s, r, clk : in bit; q : out bit);
  end component;
  component bufoe
    port (x, oe : in bit; y : inout std_logic; yfb : out bit);
  end component;
  component dsrlch
    port (d, s, r, e : in bit; q : out bit);
  end component;
  component tgfrag_m
    port (os, nsi, b1, b2, c1, c2, d1, d2, e1, e2 : in bit; oz, nz : out bit);
  end component;
  component tgbicell
    port (ie, i1, i2 : in bit; iz : out bit; ip : inout std_logic);
  end component;
  component tgincell
    port (ip : in bit; ini, iz : out bit);
  end component;
  component tgckcell
    port (ip : in bit; ini, iz, ic : out bit);
  end component;
  attribute atomic_rtl of dff : component is dff_rtl;
  attribute atomic_rtl of dsrff : component is dsrff_rtl;
  attribute atomic_rtl of bufoe : component is bufoe_rtl;
  attribute atomic_rtl of dsrlch : component is dsrlch_rtl;
  attribute atomic_rtl of tgfrag_m : component is tg_frag_m_rtl;
  attribute atomic_rtl of tgbicell : component is tg_bicell_rtl;
  attribute atomic_rtl of tgincell : component is tg_incell_rtl;
  attribute atomic_rtl of tgckcell : component is tg_ckcell_rtl;
end rtlpkg;

entity dff is
  port (d, clk : in bit; q : out bit);
end dff;
architecture model of dff is
begin
  process
    -- Whether the clock has had its first transaction: its settling.
    variable settled, started : boolean := false;
  begin
    if not started then
      q <= '0';
      started := true;
    end if;
    if clk'event and clk = '1' and (settled or now > 0 ns) then
      q <= d;
    end if;
    settled := settled or clk'active;
    wait on clk'transaction;
  end process;
end model;

entity dsrff is
  port (d, s, r, clk : in bit; q : out bit);
end dsrff;
architecture model of dsrff is
begin
  process
    -- Whether the clock has had its first transaction: its settling.
    variable settled, started : boolean := false;
  begin
    if not started then
      q <= '0';
      started := true;
    end if;
    if r = '1' then
      q <= '0';
    elsif s = '1' then
      q <= '1';
    elsif clk'event and clk = '1' and (settled or now > 0 ns) then
      q <= d;
    end if;
    settled := settled or clk'active;
    wait on clk'transaction, s, r;
  end process;
end model;

use work.vantrel.all;
entity bufoe is
  port (x, oe : in bit; y : inout std_logic; yfb : out bit);
end bufoe;
architecture model of bufoe is
begin
  y <= 'Z' when oe = '0' else '1' when x = '1' else '0';
  yfb <= '1' when y = '1' or y = 'H' else '0';
end model;

entity dsrlch is
  port (d, s, r, e : in bit; q : out bit);
end dsrlch;
architecture model of dsrlch is
begin
  process (d, s, r, e)
    variable started : boolean := false;
  begin
    if not started then
      q <= '0';
      started := true;
    end if;
    if r = '1' then
      q <= '0';
    elsif s = '1' then
      q <= '1';
    elsif e = '1' then
      q <= d;
    end if;
  end process;
end model;

-- The mux cell: nsi picks between the pairs b/c and d/e, os between the
-- two halves; a pair (x1, x2) passes x1 and not x2.
entity tgfrag_m is
  port (os, nsi, b1, b2, c1, c2, d1, d2, e1, e2 : in bit; oz, nz : out bit);
end tgfrag_m;
architecture model of tgfrag_m is
  signal low, high : bit;
begin
  low <= (not nsi and b1 and not b2) or (nsi and c1 and not c2);
  high <= (not nsi and d1 and not d2) or (nsi and e1 and not e2);
  nz <= high;
  oz <= high when os = '1' else low;
end model;

-- The bidirectional pad: ie enables the pin's driver, which drives
-- (not i1) or i2; iz reads the pin.
use work.vantrel.all;
entity tgbicell is
  port (ie, i1, i2 : in bit; iz : out bit; ip : inout std_logic);
end tgbicell;
architecture model of tgbicell is
begin
  ip <= 'Z' when ie = '0' else '1' when (i1 = '0' or i2 = '1') else '0';
  iz <= '1' when ip = '1' or ip = 'H' else '0';
end model;

-- The input pads: iz the pin, ini its complement, ic the clock's line.
entity tgincell is
  port (ip : in bit; ini, iz : out bit);
end tgincell;
architecture model of tgincell is
begin
  iz <= ip;
  ini <= not ip;
end model;

entity tgckcell is
  port (ip : in bit; ini, iz, ic : out bit);
end tgckcell;
architecture model of tgckcell is
begin
  iz <= ip;
  ini <= not ip;
  ic <= ip;
end model;
