module TARVIK
  # The console's old method names, kept so that old game code fails with a
  # message that names the new one.
  module ConsoleDeprecated
    ADDTEXT_RENAMED = "* ERROR: ~Console#addtext~ has been renamed to Console#add_text.\n"
    ADDSPRITE_RENAMED = "* ERROR: ~Console#addsprite~ has been renamed to Console#add_sprite.\n"

    def addtext(*args)
      raise ADDTEXT_RENAMED
    end

    def addsprite(*args)
      raise ADDSPRITE_RENAMED
    end
  end
end
