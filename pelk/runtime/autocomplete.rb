module TARVIK
  class Runtime
    # Completion for the console prompt. Not built yet.
    module Autocomplete
    end
  end
end
