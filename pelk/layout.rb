module TARVIK
  # The layout grid games place things on. Only its size is kept yet; rows,
  # columns and rectangles come with the layout work.
  class Layout
    attr_reader :w, :h

    def initialize(w, h)
      @w = w
      @h = h
    end

    # Called after every reload, so a changed layout takes effect at once.
    def reset
      nil
    end

    def serialize
      { w: @w, h: @h }
    end
  end
end
