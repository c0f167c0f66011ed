module TARVIK
  # Turns an object's instance variables into a Hash for exception reports
  # and the console: values of the basic kinds as they are, collections as
  # Arrays, other objects through their own `serialize`; nil and false are
  # left out.
  module Serialize
    def serialize
      result = {}
      instance_variables.each do |ivar|
        value = instance_variable_get(ivar)
        next unless value

        key = ivar.to_s.delete("@").delete("=").to_sym
        result[key] = if value.is_a?(ValueType)
                        value
                      elsif value.is_a?(Enumerable)
                        value.to_a
                      elsif value.respond_to?(:serialize)
                        value.serialize
                      else
                        value
                      end
      end
      result
    end

    def inspect
      serialize.to_s
    end
  end
end
