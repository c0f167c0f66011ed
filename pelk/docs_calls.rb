module TARVIK
  # The documentation calls the README and ~Kernel.docs~ name, without a
  # receiver: at the console's prompt (TARVIK::ConsoleEvaluator) and at the
  # top level of a game file (an --eval file, say). Only those two get them:
  # the VM does not keep private methods private, and on Object every value
  # would answer them.
  #
  # At the top level these sit in front of Object, where a game's own
  # top-level `def docs_search` lands: that one wins, whether it was defined
  # before the engine's or after.
  module DocsCalls
    def export_docs!(*args, &block)
      return super if DocsCalls.games_own?(self, :export_docs!)

      Kernel.export_docs!(*args, &block)
    end

    def docs_search(*args, &block)
      return super if DocsCalls.games_own?(self, :docs_search)

      Kernel.docs_search(*args, &block)
    end

    def self.games_own?(receiver, name)
      receiver.equal?($top_level) && Object.method_defined?(name)
    end
  end
end
