# A case class whose test methods are inherited by another; each class runs
# them: 1 (base) + 2 (derived) tests, one of which fails in the derived class.
class BaseCaseTest < HvTest
  def value
    1
  end

  def test_value_is_small
    assert value < 2, "value #{value} is not small"
  end
end

class DerivedCaseTest < BaseCaseTest
  def value
    5
  end

  def test_derived_runs
    assert_equal 5, value
  end
end
