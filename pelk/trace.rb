module TARVIK
  # Method tracing. Not built yet: nothing is ever traced, so there is
  # nothing to untrace.
  module Trace
    def self.untrace_classes!
      nil
    end
  end
end
