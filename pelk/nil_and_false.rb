# nil and false cannot hold instance variables; true, false and nil are
# saved as they are. The coercion hooks of args.state (NilClassFalseClass)
# are added to NilClass and FalseClass after this file.
module NilAndFalseIvars
  def __supports_ivars__?
    false
  end
end

# Without these the three would take Object's "does not support
# serialization" help and be saved as nil.
module PlainValueSerialize
  def serialize
    self
  end
end

class NilClass
  include NilAndFalseIvars
  include PlainValueSerialize
end

class FalseClass
  include ValueType
  include NilAndFalseIvars
  include PlainValueSerialize
end

class TrueClass
  include ValueType
  include PlainValueSerialize
end
