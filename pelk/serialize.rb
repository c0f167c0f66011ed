module TARVIK
  # Turns an object's instance variables into a Hash for exception reports
  # and saved state.
  module Serialize
    def serialize
      result = {}
      instance_variables.each do |name|
        value = instance_variable_get(name)
        result[name.to_s.sub("@", "").to_sym] = value.respond_to?(:serialize) ? value.serialize : value
      end
      result
    end

    def inspect
      serialize.to_s
    end
  end

  class Runtime
    # Saving and loading of game state. The mix-in exists so the runtime's
    # shape is complete; save_state and load_state come with the entities work.
    module SaveStateLoadState
    end
  end
end
