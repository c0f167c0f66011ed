module TARVIK
  # Help texts for the engine's error reports. Only the entry the runtime
  # uses exists yet, and it has no text until the primitive model is built.
  module Help
    def self.primitive_contract(name)
      ""
    end
  end
end
