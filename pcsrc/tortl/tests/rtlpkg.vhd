-- Our own stand-ins for the packages that a post-synthesis model (.vh2)
-- uses: "vantrel" with the attribute the model's entity specifies, and
-- "rtlpkg" with the primitives, each with an entity that simulates it as
-- the device does (a disabled three-state output reads as '0').
package vantrel is
  attribute pin_numbers : integer;
end vantrel;

package rtlpkg is
  component dff port (d, clk : in bit; q : out bit); end component;
  component dsrff port (d, s, r, clk : in bit; q : out bit); end component;
  component bufoe port (x, oe : in bit; y : inout bit; yfb : out bit); end component;
  component dsrlch port (d, s, r, e : in bit; q : out bit); end component;
end rtlpkg;

entity dff is port (d, clk : in bit; q : out bit); end dff;
architecture model of dff is
begin
  process (clk) begin if clk'event and clk = '1' then q <= d; end if; end process;
end model;

entity dsrff is port (d, s, r, clk : in bit; q : out bit); end dsrff;
architecture model of dsrff is
begin
  process (clk, s, r) begin
    if r = '1' then q <= '0';
    elsif s = '1' then q <= '1';
    elsif clk'event and clk = '1' then q <= d; end if;
  end process;
end model;

entity bufoe is port (x, oe : in bit; y : inout bit; yfb : out bit); end bufoe;
architecture model of bufoe is
begin
  y <= x when oe = '1' else '0';
  yfb <= y;
end model;

entity dsrlch is port (d, s, r, e : in bit; q : out bit); end dsrlch;
architecture model of dsrlch is
begin
  process (d, s, r, e) begin
    if r = '1' then q <= '0';
    elsif s = '1' then q <= '1';
    elsif e = '1' then q <= d; end if;
  end process;
end model;
