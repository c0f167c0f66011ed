# Defines a case class without a single test method.
class NothingHereTest < HvTest
  def helper_only
    1
  end
end
