# Integer / Integer yields a Float in this VM, so whole-number division has
# to be asked for by name.
class Numeric
  # The quotient as a Float, truncated toward zero: 7.idiv(2) is 3, -7.idiv(2) is -3.
  def idiv(other)
    (self / other.to_f).to_i
  end
end
