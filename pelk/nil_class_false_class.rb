# The hooks that let chained access to unset state properties work. Only
# the names exist yet: arming and disarming do nothing until the nil
# coercion of the entities work is in.
module NilClassFalseClass
  def unassign_method_missing
    nil
  end
end

class NilClass
  include NilClassFalseClass
end

class FalseClass
  include NilClassFalseClass
end
