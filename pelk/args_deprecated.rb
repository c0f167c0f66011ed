module TARVIK
  # Old names of `args` accessors; each explains its replacement.
  module ArgsDeprecated
    def pelk
      raise "* ERROR:\nArgs#pelk has been deprecated use Args#tarvik instead (just rename args.pelk to args.tarvik and you should be good to go).\n\n"
    end

    def game
      raise "* ERROR:\nArgs#game has been deprecated use Args#state instead (just rename args.game to args.state and you should be good to go).\n\n"
    end
  end
end
